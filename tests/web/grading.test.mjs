// The page grades as the native programs do: for every shipped exercise, its solution and one
// of its wrong scripts graded in the page (the test hook, which is "Check my solution" on a
// script fetched by its address) give the run record the native simulator and interpreter
// write, and the verdict and the picture of the native grader, all run here side by side.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {graderRun, nativeRun, openPage, pixelsDifferingFromPng,
        servedPage, sha256, sourceDir, timeLimit} from './browser.mjs';

const web = servedPage();

// Each exercise's solution and the first of its wrong scripts.
const exercisesDir = path.join(sourceDir, 'exercises');
const cases = [];
for (const name of fs.readdirSync(exercisesDir).sort()) {
    if (!fs.existsSync(path.join(exercisesDir, name, 'exercise.txt'))) {
        continue;
    }
    const wrong = fs.readdirSync(path.join(exercisesDir, name, 'wrong')).filter((f) => f.endsWith('.txt')).sort();
    cases.push({exercise: name, script: `exercises/${name}/solution.txt`, passes: true});
    cases.push({exercise: name, script: `exercises/${name}/wrong/${wrong[0]}`, passes: false});
}

test('there is a case for each of the shipped exercises', () => {
    assert.ok(cases.length >= 2 * 19, `${cases.length / 2} exercises`);
});

for (const c of cases) {
    test(`${c.script}: the page's record, verdict and picture are the native programs'`, async () => {
        const [record, graded] = await Promise.all([
            nativeRun(c.exercise, c.script, timeLimit(c.exercise)),
            graderRun(c.exercise, c.script),
        ]);
        assert.equal(graded.result.passed, c.passes, 'the native grader itself');
        const {page, errors} = await openPage(web.browser.context,
            `${web.server.url}index.html?exercise=${c.exercise}&script=${c.script}`);
        await page.waitForSelector('body[data-hook]', {timeout: 120000});
        assert.equal(await page.getAttribute('body', 'data-hook'), 'done', await page.textContent('#output'));
        assert.equal(await page.textContent('#record-sha256'), sha256(record));

        const verdict = JSON.parse(await page.textContent('#verdict'));
        const expected = graded.result;
        assert.equal(verdict.exercise, c.exercise);
        for (const field of ['passed', 'goals_met', 'goal_count', 'end', 'problem', 'goals']) {
            assert.deepEqual(verdict[field], expected[field], field);
        }
        assert.ok(Math.abs(verdict.simulated_seconds - expected.simulated_seconds) < 1e-3,
                  `${verdict.simulated_seconds} s against ${expected.simulated_seconds} s`);
        // What the student reads: each goal's reason under the verdict.
        const summary = await page.textContent('#verdict-summary');
        for (const goal of expected.goals.filter((g) => !g.met)) {
            assert.ok(summary.includes(goal.reason), `${goal.reason} is not shown`);
        }
        assert.equal(await pixelsDifferingFromPng(page, '#picture', graded.picture), 0);
        assert.deepEqual(errors, []);
        await page.close();
    });
}
