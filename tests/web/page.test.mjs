// The page (build-web/, from ./orvex web) in real headless Chromium: it loads cleanly, a script
// drives a robot that is drawn where the simulator has it, the window's keys and mouse, Stop
// interrupts a busy script, the check's findings before a run, opening and saving scripts,
// "Check my solution", the page's limits and refusals, and the test hook's lockstep run writes
// the record the native programs write (grading.test.mjs does so for every exercise).
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {nativeRun, openPage, servedPage, sha256, sourceDir} from './browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

const web = servedPage();

// The page, ready to run scripts.
async function readyPage() {
    const opened = await openPage(web.browser.context, web.server.url);
    await opened.page.waitForSelector('body[data-ready]', {timeout: 30000});
    return opened;
}

async function runScript(page, text) {
    await page.fill('#editor', text);
    await page.click('#run');
    await page.waitForSelector('#stop:not([disabled])');
}

// The canvas's pixels now, kept in the page as `name`.
function keepPixels(page, name) {
    return page.evaluate((name) => {
        const scene = document.getElementById('scene');
        const copy = document.createElement('canvas');
        copy.width = scene.width;
        copy.height = scene.height;
        const context = copy.getContext('2d');
        context.drawImage(scene, 0, 0);
        window[name] = context.getImageData(0, 0, copy.width, copy.height);
    }, name);
}

// How many pixels in the square of `half` pixels around (x, y) are not black in the kept
// pixels `name`, or, with `since`, differ between the kept pixels `since` and `name`.
function countPixels(page, name, x, y, half, since = null) {
    return page.evaluate(([name, since, x, y, half]) => {
        const image = window[name];
        const earlier = since ? window[since] : null;
        let count = 0;
        for (let row = y - half; row < y + half; ++row) {
            for (let column = x - half; column < x + half; ++column) {
                const i = (row * image.width + column) * 4;
                const d = image.data;
                if (earlier) {
                    const e = earlier.data;
                    count += Math.abs(d[i] - e[i]) + Math.abs(d[i + 1] - e[i + 1]) +
                             Math.abs(d[i + 2] - e[i + 2]) > 60 ? 1 : 0;
                } else {
                    count += d[i] + d[i + 1] + d[i + 2] > 60 ? 1 : 0;
                }
            }
        }
        return count;
    }, [name, since, Math.round(x), Math.round(y), half]);
}

// Where the plane point (x, y) is on the 640 x 480 canvas with the start camera: 5 units away,
// a vertical field of view of 45 degrees.
function canvasPoint(x, y) {
    const halfHeight = 5 * Math.tan(Math.PI / 8);
    const halfWidth = halfHeight * 640 / 480;
    return [320 + x / halfWidth * 320, 240 - y / halfHeight * 240];
}

test('the page loads without console errors and draws the track', async () => {
    const {page, errors} = await readyPage();
    assert.deepEqual(errors, []);
    // The outer wall of the shipped track crosses the middle of the top edge; the middle of
    // the top left quarter is empty.
    await keepPixels(page, 'loaded');
    assert.ok(await countPixels(page, 'loaded', 320, 20, 6) > 0);
    assert.equal(await countPixels(page, 'loaded', 240, 60, 6), 0);
    assert.equal(await page.$eval('#examples', (select) => select.value), 'square.txt');
    assert.match(await page.inputValue('#editor'), /orvex::set_drive pen/);
    // Every exercise is listed, and the first one's task is shown.
    const exercisesDir = path.join(sourceDir, 'exercises');
    const exercises = fs.readdirSync(exercisesDir)
        .filter((name) => fs.statSync(path.join(exercisesDir, name)).isDirectory()).sort();
    assert.deepEqual(await page.$$eval('#exercises option', (options) => options.map((o) => o.value)), exercises);
    // Headings one level down: the page's own title is the h1.
    const firstHeading = fs.readFileSync(path.join(exercisesDir, exercises[0], 'task.md'), 'utf8')
        .split('\n')[0].replace(/^# /, '');
    assert.ok((await page.innerHTML('#task')).startsWith(`<h2>${firstHeading}</h2>\n`));
    await page.close();
});

test('the canvas takes the simulator\'s keys, the editor keeps its own', async () => {
    const {page, errors} = await readyPage();
    // The paused line "Press SPACE to run simulation" is written at the top left, above the
    // track's outer wall.
    const pausedLine = async () => {
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
        await keepPixels(page, 'now');
        return countPixels(page, 'now', 60, 12, 4);
    };
    await page.click('#editor');
    await page.keyboard.press('End');
    await page.keyboard.type(' ');
    assert.equal(await pausedLine(), 0, 'a space typed into the editor paused the simulator');
    await page.click('#scene');
    await page.keyboard.press('Space');
    assert.ok(await pausedLine() > 5, 'Space on the canvas did not pause the simulator');
    await page.keyboard.press('Space');
    assert.equal(await pausedLine(), 0);
    assert.deepEqual(errors, []);
    await page.close();
});

test('examples/square.txt drives a robot, drawn where the simulator says it is', async () => {
    const {page, errors} = await readyPage();
    await keepPixels(page, 'before');
    await page.click('#run');
    const line = await page.waitForFunction(() => {
        const found = /side 1 ends at x = (\S+), y = (\S+)/.exec(document.getElementById('output').textContent);
        return found && [Number(found[1]), Number(found[2])];
    }, null, {timeout: 30000});
    const [x, y] = await line.jsonValue();
    // The robot turns on the spot for the next three seconds: its outline (radius 0.125, about
    // 15 pixels) is around that point now.
    await keepPixels(page, 'turning');
    const [px, py] = canvasPoint(x, y);
    const changed = await countPixels(page, 'turning', px, py, 20, 'before');
    assert.ok(changed > 40, `${changed} pixels changed around (${px}, ${py})`);
    const output = await page.textContent('#output');
    assert.match(output, /^square: pen is on the track\n/);
    await page.click('#stop');
    await page.waitForSelector('#run:not([disabled])', {timeout: 10000});
    assert.deepEqual(errors, []);
    await page.close();
});

// Where the canvas pixel (cx, cy) is in the world for the camera (x, y, z), as the native
// window's cursorToWorld has it.
function cursorToWorld(cx, cy, camera) {
    const k = (camera.z + 5) * 0.5;
    return [((cx - 320) / 320) * (2.5 - k) - camera.x, -((cy - 240) / 240) * (2.0 - k) - camera.y];
}

test('the window\'s keys and mouse: events, selecting and placing robots, zoom and pan', async () => {
    const {page, errors} = await readyPage();
    await runScript(page, fs.readFileSync(path.join(here, 'fixtures/window-input.txt'), 'utf8'));
    await page.waitForFunction(() => /^ready$/m.test(document.getElementById('output').textContent),
                               null, {timeout: 30000});
    const box = await page.locator('#scene').boundingBox();
    const at = (cx, cy) => ({x: box.x + cx, y: box.y + cy});
    let seen = 0;
    // The next `count` EVENT lines of the output, as {robot, creator, type, x, y}.
    const nextEvents = async (count) => {
        const handle = await page.waitForFunction(([seen, count]) => {
            const lines = document.getElementById('output').textContent.split('\n')
                .filter((line) => line.startsWith('EVENT '));
            return lines.length >= seen + count && lines.slice(seen, seen + count);
        }, [seen, count], {timeout: 15000});
        seen += count;
        return (await handle.jsonValue()).map((line) => {
            const [, robot, creator, type, x, y] = line.split(' ');
            return {robot, creator: Number(creator), type: Number(type), x: Number(x), y: Number(y)};
        }).sort((a, b) => a.robot.localeCompare(b.robot));
    };
    const frames = () => page.evaluate(() => new Promise((resolve) =>
        requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(resolve)))));

    await page.click('#scene');
    await page.keyboard.press('c');
    assert.deepEqual((await nextEvents(2)).map((e) => [e.robot, e.creator, e.type]),
                     [['r.0', 0, 1], ['r.1', 0, 1]]);
    await page.keyboard.press('Shift+I');  // by the key, not the character: Shift makes no difference
    assert.deepEqual((await nextEvents(2)).map((e) => [e.robot, e.creator, e.type]),
                     [['r.0', 0, -1], ['r.1', 0, -1]]);

    // One wheel notch away from the user zooms in; a drag of (100, 50) pixels pans.
    const camera = {x: 0, y: 0, z: -5};
    await page.mouse.move(at(320, 240).x, at(320, 240).y);
    await page.mouse.wheel(0, -100);
    camera.z += 0.1;
    await page.mouse.down();
    await page.mouse.move(at(420, 290).x, at(420, 290).y, {steps: 5});
    await frames();
    await page.mouse.up();
    camera.x += 1.0;
    camera.y -= 0.5;

    // Digit 1 selects r.1, Shift-click places it, and a right click there signals it alone:
    // r.0, placed on the far side, is more than 2 units away.
    const place = async (digit, cx, cy) => {
        await page.keyboard.press(`Digit${digit}`);
        await frames();
        await page.keyboard.down('Shift');
        await page.mouse.click(at(cx, cy).x, at(cx, cy).y);
        await page.keyboard.up('Shift');
        await frames();
    };
    await place(0, 60, 400);
    await place(1, 580, 100);
    await page.mouse.click(at(580, 100).x, at(580, 100).y, {button: 'right'});
    const [signal] = await nextEvents(1);
    assert.equal(signal.robot, 'r.1');
    assert.equal(signal.creator, 3);
    const [wx, wy] = cursorToWorld(580, 100, camera);
    // Within a pixel and a half (0.0077 units at this zoom): the page's pointer positions are
    // fractions of a pixel, the window's whole pixels.
    assert.ok(Math.abs(signal.x - wx) < 0.012 && Math.abs(signal.y - wy) < 0.012,
              `the click was at (${signal.x}, ${signal.y}), not at (${wx}, ${wy})`);
    await page.mouse.click(at(60, 400).x, at(60, 400).y, {button: 'right'});
    assert.equal((await nextEvents(1))[0].robot, 'r.0');
    // Digit 5 with two robots selects none: a Shift-click moves nobody.
    await place(5, 320, 240);
    await page.mouse.click(at(320, 240).x, at(320, 240).y, {button: 'right'});
    await page.mouse.click(at(60, 400).x, at(60, 400).y, {button: 'right'});
    assert.equal((await nextEvents(1))[0].robot, 'r.0', 'a robot was moved to the middle');
    await page.click('#stop');
    await page.waitForSelector('#run:not([disabled])', {timeout: 10000});
    assert.deepEqual(errors, []);
    await page.close();
});

test('Run shows the check\'s findings at their lines first, then runs the script', async () => {
    const {page, errors} = await readyPage();
    await page.fill('#editor', 'begin\n    (prnit 1)\n    (print (get nothing))\n');
    await page.click('#run');
    await page.waitForSelector('#run:not([disabled])', {timeout: 10000});
    const findings = await page.$$eval('#findings li', (items) => items.map((i) => i.textContent));
    assert.equal(findings.length, 2, findings.join('\n'));
    assert.match(findings[0], /^line 2: .*prnit.*did you mean 'print'/);
    assert.match(findings[1], /^line 3: .*nothing/);
    assert.deepEqual(await page.$$eval('#gutter .finding', (lines) => lines.map((l) => l.textContent.trim())),
                     ['2', '3']);
    // The script ran all the same, as the shell runs it.
    assert.match(await page.textContent('#output'), /prnit/);
    // A clean script clears them.
    await page.fill('#editor', 'print 1');
    await page.click('#run');
    await page.waitForSelector('#run:not([disabled])', {timeout: 10000});
    assert.equal(await page.isHidden('#findings'), true);
    assert.equal(await page.locator('#gutter .finding').count(), 0);
    assert.deepEqual(errors, []);
    await page.close();
});

test('a script opened from a file runs, whatever its name, and is saved back under it', async () => {
    const {page} = await readyPage();
    const name = 'my "first" (try).txt';
    await page.setInputFiles('#open-file', {name, mimeType: 'text/plain',
                                            buffer: Buffer.from('print "mine"\n')});
    await page.waitForFunction(() => document.getElementById('editor').value === 'print "mine"\n');
    await page.click('#run');
    await page.waitForFunction(() => /mine/.test(document.getElementById('output').textContent));
    await page.waitForSelector('#run:not([disabled])', {timeout: 10000});
    assert.doesNotMatch(await page.textContent('#output'), /Error|cannot/i);
    await page.fill('#editor', 'print "changed"\n');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
    // (Chromium writes the quotes of a downloaded file's name as '_'.)
    assert.match(download.suggestedFilename(), /^my .first. \(try\)\.txt$/);
    const saved = await download.path();
    assert.equal(fs.readFileSync(saved, 'utf8'), 'print "changed"\n');
    await page.close();
});

test('Check my solution shows the verdict, each unmet goal\'s reason and the picture', async () => {
    const {page, errors} = await readyPage();
    await page.selectOption('#exercises', 'square');
    await page.fill('#editor', fs.readFileSync(path.join(sourceDir, 'exercises/square/wrong/one-side.txt'), 'utf8'));
    await page.click('#grade');
    await page.waitForSelector('#picture:not([hidden])', {timeout: 60000});
    const summary = await page.textContent('#verdict-summary');
    assert.match(summary, /^Not passed: 2 of 3 goals met/);
    assert.match(summary, /✗ visit .*visited 1 of 4 areas in order/);
    assert.match(summary, /✓ walls: none/);
    // The window's simulator was not used: the run had one of its own.
    const log = await page.textContent('#simulator-log');
    assert.match(log, /^\[square\] Client connected, ID = 0$/m);
    assert.doesNotMatch(log, /^Client connected/m);
    // And it can be checked again.
    await page.waitForSelector('#grade:not([disabled])');
    await page.fill('#editor', fs.readFileSync(path.join(sourceDir, 'exercises/square/solution.txt'), 'utf8'));
    await page.click('#grade');
    await page.waitForFunction(() => /^Passed: 3 of 3/.test(document.getElementById('verdict-summary').textContent),
                               null, {timeout: 60000});
    assert.deepEqual(errors, []);
    await page.close();
});

test('Stop interrupts a script that never waits, as Ctrl-C does', async () => {
    const {page} = await readyPage();
    await runScript(page, 'while 1 (nop)');
    await page.waitForTimeout(1000);
    assert.equal(await page.isEnabled('#stop'), true, 'the loop still runs');
    await page.click('#stop');
    await page.waitForSelector('#run:not([disabled])', {timeout: 2500});
    assert.match(await page.textContent('#output'), /^Interrupted\.$/m);
    assert.doesNotMatch(await page.textContent('#output'), /did not answer/);
    await page.close();
});

test('what a page cannot do fails with a line that says why', async () => {
    const {page} = await readyPage();
    await runScript(page, 'begin (load_module OrvexModule) (print (orvex::connect 127.0.0.1 50020))');
    await page.waitForSelector('#run:not([disabled])', {timeout: 10000});
    const output = await page.textContent('#output');
    assert.match(output, /a web page cannot load native libraries/);
    assert.match(output, /Cannot load module 'OrvexModule'/);
    assert.match(output, /Nothing listens on port 50020 in this page/);
    await page.close();
});

test('the simulator in the page keeps its limits: ten slots, and a reader that stops is dropped', async () => {
    const {page} = await readyPage();
    const log = () => page.textContent('#simulator-log');
    // Eleven controllers, one after the other: the eleventh is closed at once.
    const ends = await page.evaluate(async () => {
        const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 20)));
        const fds = [];
        for (let i = 0; i < 11; ++i) {
            const fd = orvexNet.open();
            orvexNet.startConnect(fd, 50010);
            fds.push(fd);
            await frame();
            await frame();
        }
        return fds.map((fd) => ({fd, ended: orvexNet.readable(fd) && orvexNet.receive(fd, 64)?.length === 0}));
    });
    assert.deepEqual(ends.map((end) => end.ended), [...Array(10).fill(false), true]);
    assert.match(await log(), /Client connected, ID = 9\n/);
    assert.doesNotMatch(await log(), /ID = 10/);

    // Slot 0 asks for the clock without reading an answer, with a receive buffer of 16 bytes:
    // once the answers fill what the simulator may have in flight, it drops the slot.
    const first = ends[0].fd;
    await page.evaluate((fd) => {
        orvexNet.limitBuffers(fd, 16);
        const request = new Uint8Array([0x3c, 0, 0, 0, 0x0a, 0, 0, 0, 9, 2]);
        for (let i = 0; i < 400; ++i) {
            orvexNet.sendNow(fd, request);
        }
    }, first);
    await page.waitForFunction(() => /Client disconnected, ID = 0\n/.test(
        document.getElementById('simulator-log').textContent), null, {timeout: 30000});
    assert.doesNotMatch(await log(), /Client disconnected, ID = [1-9]/);
    await page.evaluate((fds) => fds.forEach((fd) => orvexNet.close(fd)), ends.map((end) => end.fd));
    await page.close();
});

// The hook's lockstep run against the native programs' run of the same script.
const hookCases = [
    {exercise: 'square', script: 'exercises/square/solution.txt', passed: true, met: 3},
    {exercise: 'square', script: 'exercises/square/wrong/one-side.txt', passed: false},
    {exercise: 'square', script: 'exercises/square/solution.txt', seed: 3},
];

test('the hook gives up on a script that never connects', async () => {
    const {page} = await openPage(web.browser.context,
        `${web.server.url}index.html?exercise=square&script=fixtures/never-connects.txt`);
    await page.waitForSelector('body[data-hook]', {timeout: 30000});
    assert.equal(await page.getAttribute('body', 'data-hook'), 'failed');
    assert.match(await page.textContent('#output'), /no robots here[^]*did the script connect/);
    assert.equal(await page.textContent('#record-sha256'), '');
    await page.close();
});

for (const c of hookCases) {
    const name = `${c.script}${c.seed === undefined ? '' : ` with seed ${c.seed}`}`;
    test(`the hook's record of ${name} is the native run's, with the grader's verdict`, async () => {
        const exerciseFile = fs.readFileSync(path.join(sourceDir, 'exercises', c.exercise, 'exercise.txt'), 'utf8');
        const timeLimit = /^time\s*=\s*(\S+)/m.exec(exerciseFile)[1];
        const seed = c.seed === undefined ? [] : ['--seed', String(c.seed)];
        const record = await nativeRun(c.exercise, c.script, timeLimit, seed);
        const {page, errors} = await openPage(web.browser.context,
            `${web.server.url}index.html?exercise=${c.exercise}&script=${c.script}` +
            (c.seed === undefined ? '' : `&seed=${c.seed}`));
        await page.waitForSelector('body[data-hook]', {timeout: 120000});
        assert.equal(await page.getAttribute('body', 'data-hook'), 'done');
        assert.equal(await page.textContent('#record-sha256'), sha256(record));
        const verdict = JSON.parse(await page.textContent('#verdict'));
        assert.equal(verdict.exercise, c.exercise);
        if (c.passed !== undefined) {
            assert.equal(verdict.passed, c.passed);
        }
        assert.equal(verdict.problem, '');
        assert.equal(verdict.end, 'disconnect');
        if (c.met !== undefined) {
            assert.equal(verdict.goals_met, c.met);
        }
        assert.deepEqual(errors, []);
        await page.close();
    });
}
