// What the page's tests need around the page: a static server for the built page, headless
// Chromium, and the native programs' run of a script as the grader runs it.
import {chromium} from 'playwright-core';
import {spawn} from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import vm from 'node:vm';

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = path.resolve(here, '../..');
export const webDir = process.env.ORVEX_WEB_DIR || path.join(sourceDir, 'build-web');
export const binDir = process.env.ORVEX_BIN_DIR || path.join(sourceDir, 'build/bin');

const kTypes = {
    '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript',
    '.css': 'text/css', '.wasm': 'application/wasm', '.txt': 'text/plain', '.md': 'text/plain',
};

// Chromium: ORVEX_CHROMIUM, else the first of the usual names on PATH; null when none.
export function findChromium() {
    if (process.env.ORVEX_CHROMIUM) {
        return process.env.ORVEX_CHROMIUM;
    }
    for (const name of ['chromium', 'chromium-browser', 'google-chrome-stable', 'google-chrome']) {
        for (const dir of (process.env.PATH || '').split(path.delimiter)) {
            const candidate = path.join(dir, name);
            if (dir && fs.existsSync(candidate)) {
                return candidate;
            }
        }
    }
    return null;
}

// Serves `root` on 127.0.0.1 at a free port, and this folder's fixtures/ under /fixtures/;
// resolves to {url, close}.
export function serve(root) {
    const fixtures = path.join(here, 'fixtures');
    const server = http.createServer((request, response) => {
        let name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
        let base = root;
        if (name.startsWith('/fixtures/')) {
            base = fixtures;
            name = name.slice('/fixtures'.length);
        }
        const file = path.join(base, path.normalize(name === '/' ? '/index.html' : name));
        if (!file.startsWith(base) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, {'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream'});
        fs.createReadStream(file).pipe(response);
    });
    return new Promise((resolve) => {
        server.listen(0, '127.0.0.1', () => resolve({
            url: `http://127.0.0.1:${server.address().port}/`,
            close: () => new Promise((done) => server.close(done)),
        }));
    });
}

// Headless Chromium with a fresh profile, WebGL through SwiftShader; the sandbox stays on
// unless we run as root, where Chromium refuses it.
export async function launch() {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'orvex-chromium-'));
    const context = await chromium.launchPersistentContext(profile, {
        executablePath: findChromium(),
        headless: false,  // the flag below chooses the headless mode
        chromiumSandbox: process.getuid() !== 0,
        args: ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run',
               '--disable-background-networking', '--disable-component-update', '--disable-sync',
               '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
    });
    return {
        context,
        close: async () => {
            await context.close();
            fs.rmSync(profile, {recursive: true, force: true});
        },
    };
}

// A new tab on `url` whose console errors and uncaught exceptions collect in `errors`.
export async function openPage(context, url) {
    const page = await context.newPage();
    const errors = [];
    page.on('console', (message) => {
        if (message.type() === 'error') {
            errors.push(message.text());
        }
    });
    page.on('pageerror', (error) => errors.push(error.message));
    await page.goto(url);
    return {page, errors};
}

export function sha256(file) {
    return crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');
}

// Runs `script` (from the source folder) against exercises/NAME with the native programs as
// the grader does: a headless lockstep simulator at full speed with the exercise's time limit,
// ending on the disconnect, the shipped robots, and the interpreter's --run in the script's
// folder; `extra` are more simulator options. Paths are given as the page gives them, so the
// records can be the same. Resolves to the record's file name.
export async function nativeRun(name, script, timeLimit, extra = []) {
    const record = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'orvex-native-')), `${name}.rec`);
    const simulator = spawn(path.join(binDir, 'OrvexSimulator'),
        ['--headless', '--port', '0', '--lockstep', '--speed', 'max', '--exercise', `exercises/${name}`,
         '--seconds', String(timeLimit), '--end-on-disconnect', '--grace', '1000',
         '--robots', 'assets/data/Robot', '--record', record, ...extra],
        {cwd: sourceDir, stdio: ['ignore', 'pipe', 'inherit']});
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
    const scriptPath = path.join(sourceDir, script);
    const interpreter = spawn(path.join(binDir, 'OrvexInterpreter'), ['--run', scriptPath],
        {cwd: path.dirname(scriptPath), stdio: 'ignore',
         env: {...process.env, ORVEX_PORT: port, ORVEX_HOST: '127.0.0.1'}});
    await new Promise((resolve) => interpreter.on('exit', resolve));
    await ended;
    return record;
}

// Plays the replay viewer inside `selector` (web/replay.js) as a viewer would and checks that
// each control lands where it should: seek to a frame in the middle, step forth and back (and
// not past the first frame), End and Home, then play at x64 to the last frame. `frames` are
// the record's frames as the test read them ({seconds} each). Resolves when it has played.
export async function checkReplay(page, selector, frames, assert) {
    const state = () => page.evaluate((s) => {
        const {frames, frame, state} = document.querySelector(s).dataset;
        return {frames, frame, state};
    }, selector);
    const status = () => page.textContent(`${selector} .orvex-replay-status`);
    const time = (index) => `t = ${frames[index].seconds.toFixed(2)} s`;
    assert.equal(Number((await state()).frames), frames.length);
    assert.equal((await state()).frame, '0');

    const middle = Math.floor(frames.length / 2);
    await page.evaluate(([s, value]) => {
        const slider = document.querySelector(`${s} input[type=range]`);
        slider.value = String(value);
        slider.dispatchEvent(new Event('input'));
    }, [selector, middle]);
    assert.deepEqual(await state(), {frames: String(frames.length), frame: String(middle), state: 'paused'});
    assert.ok((await status()).startsWith(`${time(middle)}   frame ${middle + 1}/${frames.length}`), await status());
    await page.click(`${selector} button[data-action=forward]`);
    assert.equal((await state()).frame, String(middle + 1));
    await page.click(`${selector} button[data-action=back]`);
    await page.click(`${selector} button[data-action=back]`);
    assert.equal((await state()).frame, String(middle - 1));
    assert.ok((await status()).startsWith(time(middle - 1)));
    await page.focus(`${selector} .orvex-replay`);
    await page.keyboard.press('End');
    assert.deepEqual(await state(), {frames: String(frames.length), frame: String(frames.length - 1), state: 'ended'});
    await page.keyboard.press('Home');
    await page.keyboard.press('ArrowLeft');
    assert.equal((await state()).frame, '0');

    await page.selectOption(`${selector} select`, '64');
    await page.click(`${selector} button[data-action=play]`);
    assert.equal((await state()).state, 'playing');
    await page.waitForSelector(`${selector}[data-state=ended]`, {timeout: 120000});
    assert.equal((await state()).frame, String(frames.length - 1));
    assert.ok((await status()).startsWith(time(frames.length - 1)), await status());
}

// The replay viewer's script (web/replay.js) run under Node: its OrvexReplay, whose readers
// need no browser.
export function replayScript() {
    const context = {TextDecoder};
    vm.createContext(context);
    vm.runInContext(fs.readFileSync(path.join(sourceDir, 'web/replay.js'), 'utf8'), context);
    return context.OrvexReplay;
}
