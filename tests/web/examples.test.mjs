// Every shipped example in examples/ runs in the page: chosen in the Example list and run
// against the window's simulator for at most kRunMs (about as many simulated seconds: the
// window simulates in real time), it prints what it prints natively and no error, the check
// finds nothing in it, and the browser's console stays clean.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {openPage, servedPage, sourceDir} from './browser.mjs';

const kRunMs = 8000;

const web = servedPage();

const examples = fs.readdirSync(path.join(sourceDir, 'examples')).filter((name) => name.endsWith('.txt')).sort();

test('the Example list holds every shipped example', async () => {
    const {page} = await openPage(web.browser.context, web.server.url);
    await page.waitForSelector('body[data-ready]', {timeout: 30000});
    assert.deepEqual(await page.$$eval('#examples option', (options) => options.map((o) => o.value)), examples);
    await page.close();
});

for (const example of examples) {
    test(`examples/${example} runs in the page without an error`, async () => {
        const {page, errors} = await openPage(web.browser.context, web.server.url);
        await page.waitForSelector('body[data-ready]', {timeout: 30000});
        await page.selectOption('#examples', example);
        assert.equal(await page.inputValue('#editor'),
                     fs.readFileSync(path.join(sourceDir, 'examples', example), 'utf8'));
        await page.click('#run');
        await page.waitForSelector('#stop:not([disabled])');
        const ended = await page.waitForSelector('#run:not([disabled])', {timeout: kRunMs})
            .then(() => true, () => false);
        if (!ended) {
            await page.click('#stop');
            await page.waitForSelector('#run:not([disabled])', {timeout: 10000});
        }
        const output = await page.textContent('#output');
        assert.notEqual(output.trim(), '', 'the example printed nothing');
        assert.doesNotMatch(output, /^Error: /m);
        assert.doesNotMatch(output, /no simulator|cannot|did not answer|exit code/i);
        // Standard error holds nothing but, when Stop ended the run, where it was interrupted.
        const errorLines = (await page.$$eval('#output .error', (spans) => spans.map((span) => span.textContent)))
            .join('').split('\n').filter((line) => line !== '' &&
                !(!ended && (line === 'Interrupted.' || line.startsWith(`/scripts/${example}:`))));
        assert.deepEqual(errorLines, []);
        assert.equal(await page.locator('#findings li').count(), 0, 'the check found something');
        assert.deepEqual(errors, []);
        await page.close();
    });
}
