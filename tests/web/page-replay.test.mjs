// The page's replay (web/replay-hook.js with the viewer web/replay.js) in headless Chromium:
// "Open a run record" plays a record the native simulator wrote, a file that is no record is
// refused with a line, and after the test hook's run "Replay this run" plays the page's own
// record to its end.
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {checkReplay, launch, nativeRun, openPage, replayScript, serve, webDir} from './browser.mjs';

let server;
let browser;
let record;  // the native run of the square's one-side script, which the hook's run repeats
let frames;

before(async () => {
    assert.ok(fs.existsSync(path.join(webDir, 'replay.js')), `${webDir} holds no page: build it with ./orvex web`);
    server = await serve(webDir);
    browser = await launch();
    record = await nativeRun('square', 'exercises/square/wrong/one-side.txt', '60');
    frames = replayScript().parseRecord(new Uint8Array(fs.readFileSync(record))).frames;
});

after(async () => {
    await browser?.close();
    await server?.close();
});

test('Open a run record plays a record from the disk; a file that is no record is refused', async () => {
    const {page, errors} = await openPage(browser.context, server.url);
    await page.waitForSelector('body[data-ready]', {timeout: 30000});
    assert.equal(await page.isVisible('#replay-last'), false);  // no run of its own yet
    await page.setInputFiles('#replay-file', record);
    await page.waitForSelector('#replay-view[data-state]');
    // The goal areas of the shipped exercise the record names: the square's four corners.
    assert.equal(await page.getAttribute('#replay-view', 'data-areas'), '4');
    await checkReplay(page, '#replay-view', frames, assert);

    const notARecord = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'orvex-replay-')), 'notes.rec');
    fs.writeFileSync(notARecord, 'just some text\n');
    await page.setInputFiles('#replay-file', notARecord);
    await page.waitForFunction(() => document.getElementById('replay-error').textContent !== '');
    assert.match(await page.textContent('#replay-error'), /notes\.rec: not a run record/);
    assert.deepEqual(errors, []);
    await page.close();
});

test('after the hook\'s run, Replay this run plays the page\'s own record', async () => {
    const {page, errors} = await openPage(browser.context,
        `${server.url}index.html?exercise=square&script=exercises/square/wrong/one-side.txt`);
    await page.waitForSelector('body[data-hook]', {timeout: 120000});
    assert.equal(await page.getAttribute('body', 'data-hook'), 'done');
    await page.click('#replay-last');
    await page.waitForSelector('#replay-view[data-state]');
    assert.match(await page.textContent('#replay-view .orvex-replay-title'), /square\.rec/);
    assert.equal(await page.getAttribute('#replay-view', 'data-areas'), '4');
    await checkReplay(page, '#replay-view', frames, assert);
    assert.deepEqual(errors, []);
    await page.close();
});
