// Figures of the web page (build-web/, ./orvex web), printed, not judged, each beside the
// native programs measured in the same run:
//   - what the page weighs gzipped, and how long headless Chromium takes to its first frame
//   - frames per second of the window with the demo's four robots (examples/demo.txt) and with
//     1000 robots (ten controllers running bench/web/crowd.txt): the page in headless Chromium
//     (its frames follow the browser's animation frames, at most the display's 60 a second)
//     beside the native window under an Xvfb this script starts on a free display
//   - the wall time of a 60-simulated-second lockstep run of exercises/square/solution.txt
//     (the run goes on to the time limit after the script has disconnected), in the page
//     beside the native simulator and interpreter, and whether their records agree
//
//   node bench/web/page_figures.mjs [RUNS]     (after ./orvex web and the normal build;
//                                               tests/web's npm modules installed)
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {binDir, launch, nativeRun, openPage, serve, sha256, sourceDir, webDir} from '../../tests/web/browser.mjs';

const runs = Number(process.argv[2] || 3);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kb = (bytes) => `${(bytes / 1024).toFixed(0)} KiB`;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const kMeasureMs = 5000;
const crowdScript = path.join(sourceDir, 'bench/web/crowd.txt');
const demoScript = path.join(sourceDir, 'examples/demo.txt');

// --- Page weight and first frame ------------------------------------------------------------

console.log('What the page loads (gzip -9):');
let raw = 0;
let packed = 0;
for (const file of ['index.html', 'page.css', 'page.js', 'worker.js', 'replay.css', 'replay.js',
                    'replay-hook.js', 'OrvexSimulator.js', 'OrvexSimulator.wasm',
                    'OrvexInterpreter.js', 'OrvexInterpreter.wasm']) {
    const bytes = fs.readFileSync(path.join(webDir, file));
    const gz = zlib.gzipSync(bytes, {level: 9}).length;
    raw += bytes.length;
    packed += gz;
    console.log(`  ${file.padEnd(24)} ${kb(bytes.length).padStart(9)} ${kb(gz).padStart(9)}`);
}
console.log(`  ${'total'.padEnd(24)} ${kb(raw).padStart(9)} ${kb(packed).padStart(9)}`);

const server = await serve(webDir);
const browser = await launch();
const firstFrames = [];
for (let i = 0; i < runs; ++i) {
    const {page} = await openPage(browser.context, server.url);
    await page.waitForSelector('body[data-ready]');
    firstFrames.push(await page.evaluate(() => orvexPage.timings.firstFrameMs));
    await page.close();
}
console.log(`First frame after the page starts loading (median of ${runs}): ` +
            `${median(firstFrames).toFixed(0)} ms (${firstFrames.map((v) => v.toFixed(0)).join(', ')})`);

// --- Frame rate: the page -------------------------------------------------------------------

// Starts `count` interpreters in the page on `text`, each as its own worker; resolves at once,
// or with `untilEnded` once each has ended, to what they printed.
function startPageScripts(page, text, count, untilEnded) {
    return page.evaluate(([text, count, untilEnded]) => new Promise((resolve) => {
        let ended = 0;
        let printed = '';
        window.benchWorkers = [];
        for (let i = 0; i < count; ++i) {
            const worker = new Worker('worker.js');
            const detach = orvexNet.attachWorker(worker);
            worker.addEventListener('message', (event) => {
                if (event.data.out !== undefined) {
                    printed += event.data.out;
                } else if (event.data.ended !== undefined) {
                    worker.terminate();
                    detach();
                    if (++ended === count) {
                        resolve(printed);
                    }
                }
            });
            const file = `/scripts/bench${i}.txt`;
            // One after the other: the page's listener, like a socket's, keeps only five
            // connections waiting to be accepted.
            setTimeout(() => worker.postMessage({run: {file, text, args: ['--run', file]}}), 100 * i);
            window.benchWorkers.push(worker);
        }
        if (!untilEnded) {
            resolve('');
        }
    }), [text, count, untilEnded]);
}

// The page's animation frames per second over kMeasureMs; the window simulator makes one
// frame in each.
function pageFrameRate(page) {
    return page.evaluate((ms) => new Promise((resolve) => {
        let frames = 0;
        const start = performance.now();
        const frame = () => {
            ++frames;
            const elapsed = performance.now() - start;
            if (elapsed < ms) {
                requestAnimationFrame(frame);
            } else {
                resolve(frames / (elapsed / 1000));
            }
        };
        requestAnimationFrame(frame);
    }), kMeasureMs);
}

async function pageFrames(scriptFile, count, untilEnded, settleMs) {
    const {page} = await openPage(browser.context, server.url);
    await page.waitForSelector('body[data-ready]');
    const printed = await startPageScripts(page, fs.readFileSync(scriptFile, 'utf8'), count, untilEnded);
    await sleep(settleMs);
    const rate = await pageFrameRate(page);
    await page.close();
    // The crowd's scripts say how many robots each added.
    const robots = [...printed.matchAll(/crowd: (\d+) robots/g)].reduce((sum, m) => sum + Number(m[1]), 0);
    return {rate, robots};
}

// --- Frame rate: the native window under Xvfb -----------------------------------------------

// A display number no X server has taken, from :90 on.
function freeDisplay() {
    for (let n = 90; n < 200; ++n) {
        if (!fs.existsSync(`/tmp/.X${n}-lock`) && !fs.existsSync(`/tmp/.X11-unix/X${n}`)) {
            return n;
        }
    }
    throw new Error('no free X display number');
}

async function startXvfb() {
    const display = freeDisplay();
    const xvfb = spawn('Xvfb', [`:${display}`, '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                       {stdio: 'ignore'});
    for (let i = 0; i < 100 && !fs.existsSync(`/tmp/.X11-unix/X${display}`); ++i) {
        await sleep(50);
    }
    return {display: `:${display}`, stop: () => xvfb.kill()};
}

// The frames of a run record: [{frame, seconds, robots}].
function recordFrames(file) {
    const bytes = fs.readFileSync(file);
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const frames = [];
    for (let at = 12; at + 5 <= bytes.length;) {
        const kind = view.getUint8(at);
        const length = view.getUint32(at + 1, true);
        if (kind === 6 && at + 5 + 20 <= bytes.length) {
            frames.push({frame: Number(view.getBigInt64(at + 5, true)),
                         seconds: view.getFloat64(at + 13, true),
                         robots: view.getUint16(at + 23, true)});
        }
        at += 5 + length;
    }
    return frames;
}

// The native window's frames per second with `count` interpreters on `scriptFile`, from the
// recorded frames that have all the robots to the end, kMeasureMs after the interpreters have
// ended (with `untilEnded`) or `settleMs` after they started: the simulator writes its
// record under its name only when it ends.
async function nativeFrames(display, scriptFile, count, untilEnded, settleMs) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvex-bench-'));
    const record = path.join(dir, 'window.rec');
    const simulator = spawn(path.join(binDir, 'OrvexSimulator'), ['--port', '0', '--record', record],
        {cwd: path.join(sourceDir, 'assets'), stdio: ['ignore', 'pipe', 'ignore'],
         env: {...process.env, DISPLAY: display}});
    const ended = new Promise((resolve) => simulator.on('exit', resolve));
    const port = await new Promise((resolve, reject) => {
        let said = '';
        simulator.stdout.on('data', (chunk) => {
            said += chunk;
            const found = /Listening on port (\d+)/.exec(said);
            if (found) {
                resolve(found[1]);
            }
        });
        simulator.on('exit', () => reject(new Error(`the simulator ended first: ${said}`)));
    });
    const interpreters = [];
    for (let i = 0; i < count; ++i) {
        const interpreter = spawn(path.join(binDir, 'OrvexInterpreter'), ['--run', scriptFile],
            {cwd: path.dirname(scriptFile), stdio: 'ignore',
             env: {...process.env, ORVEX_PORT: port, ORVEX_HOST: '127.0.0.1'}});
        interpreters.push(new Promise((resolve) => interpreter.on('exit', resolve)));
    }
    const allReady = untilEnded ? Promise.all(interpreters) : Promise.resolve();
    await allReady;
    await sleep(settleMs + kMeasureMs);
    simulator.kill('SIGTERM');  // the interpreters end with their connections
    await ended;
    const frames = recordFrames(record);
    const robots = Math.max(...frames.map((f) => f.robots));
    const full = frames.filter((f) => f.robots === robots);
    const [from, to] = [full[0], full.at(-1)];
    fs.rmSync(dir, {recursive: true, force: true});
    return {rate: (to.frame - from.frame) / (to.seconds - from.seconds), robots};
}

const xvfb = await startXvfb();
try {
    console.log(`Frames per second of the window (over ${kMeasureMs / 1000} s; the page in headless ` +
                `Chromium, at most 60; native under Xvfb ${xvfb.display}):`);
    for (const scene of [{label: "the demo's 4 robots", file: demoScript, count: 1, untilEnded: false, settle: 2000},
                         {label: '1000 robots', file: crowdScript, count: 10, untilEnded: true, settle: 500}]) {
        const inPage = await pageFrames(scene.file, scene.count, scene.untilEnded, scene.settle);
        const native = await nativeFrames(xvfb.display, scene.file, scene.count, scene.untilEnded, scene.settle);
        console.log(`  ${scene.label.padEnd(20)} page ${inPage.rate.toFixed(1).padStart(7)}` +
                    `${inPage.robots ? ` (${inPage.robots} robots)` : ''}   ` +
                    `native ${native.rate.toFixed(1).padStart(8)} (${native.robots} robots)`);
    }
} finally {
    xvfb.stop();
}

// --- A 60-simulated-second lockstep run -----------------------------------------------------

const pageRuns = [];
const nativeRuns = [];
let sameRecord = true;
for (let i = 0; i < runs; ++i) {
    const {page} = await openPage(browser.context,
        `${server.url}index.html?exercise=square&script=exercises/square/solution.txt&full=1`);
    await page.waitForSelector('body[data-hook="done"]', {timeout: 120000});
    const t = await page.evaluate(() => orvexPage.timings);
    const pageSha = await page.textContent('#record-sha256');
    const seconds = JSON.parse(await page.textContent('#verdict')).simulated_seconds;
    pageRuns.push(t.runEndMs - t.runStartMs);
    await page.close();
    const started = performance.now();
    const record = await nativeRun('square', 'exercises/square/solution.txt', 60, [], {endOnDisconnect: false});
    nativeRuns.push(performance.now() - started);
    sameRecord = sameRecord && sha256(record) === pageSha && seconds >= 59.9;
}
console.log(`Lockstep run of exercises/square/solution.txt, 60 simulated seconds (median of ${runs}):`);
console.log(`  in the page: ${median(pageRuns).toFixed(0)} ms (${pageRuns.map((v) => v.toFixed(0)).join(', ')})`);
console.log(`  native:      ${median(nativeRuns).toFixed(0)} ms (${nativeRuns.map((v) => v.toFixed(0)).join(', ')})`);
console.log(`  the same record bytes in every run: ${sameRecord ? 'yes' : 'NO'}`);
await browser.close();
await server.close();
