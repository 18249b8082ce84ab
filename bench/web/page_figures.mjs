// Figures of the web page (build-web/, ./orvex web), printed, not judged: what the page
// weighs gzipped, how long headless Chromium takes to the first frame, and the wall time of
// the lockstep run of exercises/square/solution.txt in the page beside the native programs.
//
//   node bench/web/page_figures.mjs [RUNS]     (after ./orvex web and the normal build;
//                                               tests/web's npm modules installed)
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {launch, nativeRun, openPage, serve, webDir} from '../../tests/web/browser.mjs';

const runs = Number(process.argv[2] || 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kb = (bytes) => `${(bytes / 1024).toFixed(0)} KiB`;

console.log('What the page loads (gzip -9):');
let raw = 0;
let packed = 0;
for (const file of ['index.html', 'page.css', 'page.js', 'worker.js', 'OrvexSimulator.js',
                    'OrvexSimulator.wasm', 'OrvexInterpreter.js', 'OrvexInterpreter.wasm']) {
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

const pageRuns = [];
const nativeRuns = [];
for (let i = 0; i < runs; ++i) {
    const {page} = await openPage(browser.context,
        `${server.url}index.html?exercise=square&script=exercises/square/solution.txt`);
    await page.waitForSelector('body[data-hook="done"]', {timeout: 120000});
    const t = await page.evaluate(() => orvexPage.timings);
    pageRuns.push(t.runEndMs - t.runStartMs);
    await page.close();
    const started = performance.now();
    await nativeRun('square', 'exercises/square/solution.txt', 60);
    nativeRuns.push(performance.now() - started);
}
console.log(`Lockstep run of exercises/square/solution.txt, 26 simulated seconds (median of ${runs}):`);
console.log(`  in the page: ${median(pageRuns).toFixed(0)} ms (${pageRuns.map((v) => v.toFixed(0)).join(', ')})`);
console.log(`  native:      ${median(nativeRuns).toFixed(0)} ms (${nativeRuns.map((v) => v.toFixed(0)).join(', ')})`);
await browser.close();
await server.close();
