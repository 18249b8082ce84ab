// The grader's HTML report (OrvexGrader --report FILE.html) opened from the disk in headless
// Chromium, as a teacher opens it: the table sorts by its columns, a row opens its run's
// picture (by its relative path) and log, and the run's record plays in the page's viewer to
// its end, with seek and step landing on their frames. Needs the native build (ORVEX_BIN_DIR),
// not the web page.
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import {binDir, checkReplay, launch, openPage, replayScript, sourceDir} from './browser.mjs';

let browser;
let folder;
let results;  // the JSON report's results, by script name

const scripts = ['exercises/collect/solution.txt', 'exercises/collect/wrong/top-only.txt',
                 'tests/web/fixtures/never-connects.txt'];

function grader(args) {
    const run = spawnSync(path.join(binDir, 'OrvexGrader'), args, {cwd: folder, encoding: 'utf8'});
    assert.ok(run.status === 0 || run.status === 1, `${run.stdout}${run.stderr}`);
}

before(async () => {
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'orvex-report-'));
    // Graded into grading/, the page written through a merge into reports/: its links must
    // lead from its own folder.
    grader(['--exercise', path.join(sourceDir, 'exercises/collect'), '--report', 'part.json',
            ...scripts.map((s) => path.join(sourceDir, s))]);
    fs.mkdirSync(path.join(folder, 'reports'));
    grader(['--merge', 'part.json', '--report', 'reports/class.html']);
    results = new Map(JSON.parse(fs.readFileSync(path.join(folder, 'part.json'), 'utf8')).results
        .map((r) => [path.relative(sourceDir, r.script), r]));
    browser = await launch();
});

after(async () => {
    await browser?.close();
    fs.rmSync(folder, {recursive: true, force: true});
});

async function openReport() {
    const opened = await openPage(browser.context, pathToFileURL(path.join(folder, 'reports/class.html')).href);
    await opened.page.waitForSelector('#results');
    return opened;
}

// The scripts of the table's rows, top to bottom, as the report names them.
function rowOrder(page) {
    return page.$$eval('#results tbody tr', (rows) => rows.map((row) => row.dataset.script));
}

test('the table sorts by each column, and back the other way', async () => {
    const {page, errors} = await openReport();
    const names = [...results.keys()].map((s) => path.join(sourceDir, s));
    const byTime = [...results.values()].sort((a, b) => a.simulated_seconds - b.simulated_seconds)
        .map((r) => r.script);
    assert.deepEqual(await rowOrder(page), [...names].sort());
    await page.click('th[data-key=time] button');
    assert.deepEqual(await rowOrder(page), byTime);
    assert.equal(await page.getAttribute('th[data-key=time]', 'aria-sort'), 'ascending');
    await page.click('th[data-key=time] button');
    assert.deepEqual(await rowOrder(page), [...byTime].reverse());
    assert.equal(await page.getAttribute('th[data-key=time]', 'aria-sort'), 'descending');
    await page.click('th[data-key=result] button');
    const first = await rowOrder(page);
    assert.equal(results.get(path.relative(sourceDir, first.at(-1))).passed, true);
    assert.equal(results.get(path.relative(sourceDir, first[0])).passed, false);
    await page.click('th[data-key=script] button');
    assert.deepEqual(await rowOrder(page), [...names].sort());
    assert.deepEqual(errors, []);
    await page.close();
});

test('a row opens its picture and its log, and its record plays to its end', async () => {
    const {page, errors} = await openReport();
    const script = 'exercises/collect/wrong/top-only.txt';
    const result = results.get(script);
    await page.click(`#results tr[data-script="${path.join(sourceDir, script)}"] a.open`);
    await page.waitForSelector('#run:not([hidden]) #run-replay[data-state]');
    assert.match(await page.textContent('#run-title'), /top-only\.txt: FAIL/);
    assert.match(await page.textContent('#run-why'), /collect: at least 4: collected 3/);
    // The picture, by a path relative to the report's folder, loads from the disk.
    assert.equal(await page.getAttribute('#run-picture', 'src'), `../grading/${result.name}.png`);
    await page.waitForFunction(() => document.getElementById('run-picture').complete);
    assert.equal(await page.evaluate(() => document.getElementById('run-picture').naturalWidth), 800);
    assert.equal(await page.textContent('#run-log'), fs.readFileSync(result.log, 'utf8'));
    assert.equal(await page.getAttribute('#run-log-link', 'href'), `../grading/${result.name}.log`);

    const record = replayScript().parseRecord(new Uint8Array(fs.readFileSync(result.record)));
    assert.equal(record.frames.at(-1).seconds.toFixed(2), result.simulated_seconds.toFixed(2));
    await checkReplay(page, '#run-replay', record.frames, assert);
    assert.deepEqual(errors, []);
    await page.close();
});

test('a run without a playable record says so, and the others still open', async () => {
    const {page, errors} = await openReport();
    const script = 'tests/web/fixtures/never-connects.txt';
    await page.click(`#results tr[data-script="${path.join(sourceDir, script)}"] a.open`);
    await page.waitForSelector('#run:not([hidden])');
    assert.match(await page.textContent('#run-why'), /never connected/);
    assert.match(await page.textContent('#run-replay'), /No record of this run|cannot be played/);
    await page.click(`#results tr[data-script="${path.join(sourceDir, 'exercises/collect/solution.txt')}"] a.open`);
    await page.waitForSelector('#run-replay[data-state=paused]');
    assert.deepEqual(errors, []);
    await page.close();
});
