// The page: the simulator (OrvexSimulator.js) on this thread, drawing on #scene, and a script
// editor whose Run starts the interpreter in a Web Worker (worker.js) that drives the
// simulator through the in-page network. Stop interrupts the script as Ctrl-C does.
//
// The test hook index.html?exercise=NAME&script=URL[&seed=N] runs the script at URL in a
// headless lockstep simulator against exercises/NAME, as the grader runs it, then writes the
// run record's SHA-256 into #record-sha256 and the grader's verdict into #verdict
// (document.body.dataset.hook becomes "done", or "failed" with the reason in #output).

const $ = (id) => document.getElementById(id);
const params = new URLSearchParams(location.search);
const hook = params.has('exercise') && params.has('script');

// What tests and the figures read: milliseconds since the page started.
const timings = {firstFrameMs: null, runStartMs: null, runEndMs: null};
window.orvexPage = {timings};

// How long Stop waits for "Interrupted." before it ends the worker itself.
const kStopWaitMs = 3000;
// How long the hook's simulator may go on after the script has ended, as the grader allows.
const kAfterScriptMs = 5000;
// The grader's wall-clock grace for a controller that is silent in lockstep.
const kGraceMs = 1000;

let simulator = null;  // the simulator's Module
let script = null;     // {worker, detach, stopTimer} while a script runs

function setStatus(text) {
    $('status').textContent = text;
}

function appendLog(element, text, className) {
    const span = document.createElement('span');
    if (className) {
        span.className = className;
    }
    span.textContent = text;
    element.append(span);
    element.scrollTop = element.scrollHeight;
}

function simulatorLog(line) {
    appendLog($('simulator-log'), `${line}\n`);
}

function scriptOutput(text, isError) {
    appendLog($('output'), text, isError ? 'error' : '');
}

// The simulator's arguments: the window with the shipped track, or for the hook the grader's
// headless lockstep run of the exercise.
function simulatorArguments() {
    if (!hook) {
        return [];
    }
    const name = params.get('exercise');
    const args = ['--headless', '--lockstep', '--speed', 'max', '--exercise', `exercises/${name}`,
                  '--end-on-disconnect', '--grace', String(kGraceMs),
                  '--record', `/run/${name}.rec`, '--verdict', '/run/verdict.json'];
    if (params.has('seed')) {
        args.push('--seed', params.get('seed'));
    }
    return args;
}

async function startSimulator() {
    const config = {
        arguments: simulatorArguments(),
        print: simulatorLog,
        printErr: simulatorLog,
        preRun: [(module) => module.FS.mkdirTree('/run')],
        onRunEnded: (code) => onSimulatorEnded(code),
    };
    simulator = await createOrvexSimulator(config);
    window.orvexPage.simulator = simulator;
    // The main loop runs on animation frames: the next one draws the first frame.
    requestAnimationFrame(() => {
        if (timings.firstFrameMs === null) {
            timings.firstFrameMs = performance.now();
        }
    });
}

function listFolder(path, keep) {
    return simulator.FS.readdir(path).filter((name) => !name.startsWith('.') && keep(name)).sort();
}

function readText(path) {
    return simulator.FS.readFile(path, {encoding: 'utf8'});
}

// --- The editor -----------------------------------------------------------------------------

function updateGutter() {
    const lines = $('editor').value.split('\n').length;
    let text = '';
    for (let i = 1; i <= lines; ++i) {
        text += `${i}\n`;
    }
    $('gutter').textContent = text;
    $('gutter').scrollTop = $('editor').scrollTop;
}

function setEditor(text) {
    $('editor').value = text;
    updateGutter();
}

function fillExamples() {
    const select = $('examples');
    for (const name of listFolder('/examples', (n) => n.endsWith('.txt'))) {
        select.append(new Option(name, name, false, name === 'square.txt'));
    }
    select.addEventListener('change', () => setEditor(readText(`/examples/${select.value}`)));
    setEditor(readText(`/examples/${select.value}`));
}

// --- Exercises ------------------------------------------------------------------------------

function escapeHtml(text) {
    return text.replace(/[&<>"]/g, (c) => ({'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;'})[c]);
}

// The little Markdown the tasks use: headings, paragraphs, lists, code blocks and `code`.
function markdown(text) {
    const inline = (line) => escapeHtml(line)
        .replace(/`([^`]+)`/g, '<code>$1</code>')
        .replace(/\*\*([^*]+)\*\*/g, '<strong>$1</strong>');
    const html = [];
    let paragraph = [];
    let list = false;
    let code = null;
    const endParagraph = () => {
        if (paragraph.length > 0) {
            html.push(`<p>${paragraph.map(inline).join(' ')}</p>`);
            paragraph = [];
        }
        if (list) {
            html.push('</ul>');
            list = false;
        }
    };
    for (const line of text.split('\n')) {
        if (code !== null) {
            if (line.startsWith('```')) {
                html.push(`<pre><code>${escapeHtml(code.join('\n'))}</code></pre>`);
                code = null;
            } else {
                code.push(line);
            }
        } else if (line.startsWith('```')) {
            endParagraph();
            code = [];
        } else if (/^#{1,6} /.test(line)) {
            endParagraph();
            const level = line.indexOf(' ');
            html.push(`<h${level + 1}>${inline(line.slice(level + 1))}</h${level + 1}>`);
        } else if (/^\s*[-*] /.test(line)) {
            if (paragraph.length > 0 || !list) {
                endParagraph();
                html.push('<ul>');
                list = true;
            }
            html.push(`<li>${inline(line.replace(/^\s*[-*] /, ''))}</li>`);
        } else if (line.trim() === '') {
            endParagraph();
        } else if (list && /^\s+/.test(line)) {
            html[html.length - 1] = html[html.length - 1].replace('</li>', ` ${inline(line.trim())}</li>`);
        } else {
            if (list) {
                endParagraph();
            }
            paragraph.push(line);
        }
    }
    endParagraph();
    return html.join('\n');
}

function fillExercises() {
    const select = $('exercises');
    const names = listFolder('/exercises', (n) => simulator.FS.analyzePath(`/exercises/${n}/task.md`).exists);
    for (const name of names) {
        select.append(new Option(name, name, false, name === params.get('exercise')));
    }
    const show = () => {
        $('task').innerHTML = markdown(readText(`/exercises/${select.value}/task.md`));
    };
    select.addEventListener('change', show);
    if (names.length > 0) {
        show();
    }
}

// --- Running a script -----------------------------------------------------------------------

function setRunning(running) {
    $('run').disabled = running;
    $('stop').disabled = !running;
    if (!hook) {
        setStatus(running ? 'The script runs; Stop interrupts it.' : 'Ready: edit the script and press Run.');
    }
}

// Starts the interpreter in a new worker on `text`, written to `file` there.
function runScript(text, file) {
    const worker = new Worker('worker.js');
    const detach = orvexNet.attachWorker(worker);
    script = {worker, detach, stopTimer: null};
    worker.addEventListener('message', (event) => {
        const data = event.data;
        if (data.out !== undefined) {
            scriptOutput(data.out, false);
        } else if (data.err !== undefined) {
            scriptOutput(data.err, true);
        } else if (data.ended !== undefined) {
            endScript(data.ended === 0 ? '' : `[the interpreter ended with exit code ${data.ended}]\n`);
        }
    });
    worker.addEventListener('error', (event) => {
        endScript(`[the interpreter could not run: ${event.message}]\n`);
    });
    worker.postMessage({run: {file, text, args: ['--run', file]}});
    setRunning(true);
}

function endScript(note) {
    if (script === null) {
        return;
    }
    clearTimeout(script.stopTimer);
    script.worker.terminate();
    script.detach();
    script = null;
    if (note) {
        scriptOutput(note, true);
    }
    setRunning(false);
    if (hook && timings.runEndMs === null) {
        // The run ends on the script's disconnect; a script that never connected leaves the
        // simulator waiting.
        setTimeout(() => {
            if (timings.runEndMs === null && !document.body.dataset.hook) {
                scriptOutput('[no record: the simulator did not end after the script; ' +
                             'did the script connect (orvex::connect 0)?]\n', true);
                document.body.dataset.hook = 'failed';
            }
        }, kAfterScriptMs);
    }
}

function stopScript() {
    if (script === null || script.stopTimer !== null) {
        return;
    }
    script.worker.postMessage({interrupt: true});
    script.stopTimer = setTimeout(() => endScript('[stopped: the interpreter did not answer]\n'), kStopWaitMs);
}

// --- The test hook --------------------------------------------------------------------------

async function sha256Hex(bytes) {
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

async function runHook() {
    $('results').hidden = false;
    setStatus(`Running ${params.get('script')} against exercise ${params.get('exercise')}…`);
    const response = await fetch(params.get('script'));
    if (!response.ok) {
        throw new Error(`cannot fetch the script ${params.get('script')}: ${response.status}`);
    }
    const text = await response.text();
    setEditor(text);
    timings.runStartMs = performance.now();
    const name = params.get('script').split('/').pop() || 'script.txt';
    runScript(text, `/scripts/${name}`);
    // The grader's wall-clock limit: the exercise's "wall", else its time limit and 30 s.
    const exercise = readText(`/exercises/${params.get('exercise')}/exercise.txt`);
    const setting = (key) => Number((new RegExp(`^${key}\\s*=\\s*(\\S+)`, 'm').exec(exercise) || [])[1] || 0);
    const wallSeconds = setting('wall') || setting('time') + 30;
    setTimeout(() => {
        if (timings.runEndMs === null) {
            document.body.dataset.hook = 'failed';
            endScript(`[stopped at the wall-clock limit of ${wallSeconds} s]\n`);
        }
    }, wallSeconds * 1000);
}

async function onSimulatorEnded(code) {
    if (!hook) {
        setStatus(`The simulator has ended (exit code ${code}); reload the page to start it again.`);
        return;
    }
    timings.runEndMs = performance.now();
    endScript('');
    try {
        const name = params.get('exercise');
        const record = simulator.FS.readFile(`/run/${name}.rec`);
        $('record-sha256').textContent = await sha256Hex(record);
        window.dispatchEvent(new CustomEvent('orvex-record', {
            detail: {name: `${name}.rec`, bytes: record, verdict: JSON.parse(readText('/run/verdict.json'))}}));
        $('verdict').textContent = readText('/run/verdict.json');
        const seconds = ((timings.runEndMs - timings.runStartMs) / 1000).toFixed(2);
        setStatus(`Done in ${seconds} s (simulator exit code ${code}).`);
        document.body.dataset.hook = 'done';
    } catch (error) {
        scriptOutput(`[no record of the run: ${error}]\n`, true);
        document.body.dataset.hook = 'failed';
    }
}

// --- Start-up -------------------------------------------------------------------------------

async function main() {
    $('editor').addEventListener('input', updateGutter);
    $('editor').addEventListener('scroll', () => {
        $('gutter').scrollTop = $('editor').scrollTop;
    });
    $('run').addEventListener('click', () => {
        $('output').textContent = '';
        runScript($('editor').value, '/scripts/script.txt');
    });
    $('stop').addEventListener('click', stopScript);
    await startSimulator();
    fillExamples();
    fillExercises();
    if (hook) {
        await runHook();
        return;
    }
    setRunning(false);
    document.body.dataset.ready = 'yes';
}

main().catch((error) => {
    setStatus(`The page could not start: ${error.message || error}`);
    document.body.dataset.hook = 'failed';
    console.error(error);
});
