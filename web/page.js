// The page: the simulator (OrvexSimulator.js) on this thread, drawing on #scene, and a script
// editor whose Run starts the interpreter in a Web Worker (worker.js) that drives the
// simulator through the in-page network. Stop interrupts the script as Ctrl-C does. Before a
// run the script is checked as OrvexInterpreter --check does, and the findings are shown at
// their lines. "Check my solution" grades the script against the chosen exercise as the
// grader does: a second, headless simulator in lockstep on a port of its own, then the
// grader's verdict, its reasons and its picture of the run.
//
// The test hook index.html?exercise=NAME&script=URL[&seed=N][&full=1] grades the script at URL
// in the same way once the page has loaded, then writes the run record's SHA-256 into
// #record-sha256 and the grader's verdict into #verdict (document.body.dataset.hook becomes
// "done", or "failed" with the reason in #output). With full=1 the run goes on to the time
// limit after the script has disconnected.

const $ = (id) => document.getElementById(id);
const params = new URLSearchParams(location.search);
const hook = params.has('exercise') && params.has('script');

// What tests and the figures read: milliseconds since the page started.
const timings = {firstFrameMs: null, runStartMs: null, runEndMs: null};
window.orvexPage = {timings};

// How long Stop waits for "Interrupted." before it ends the worker itself.
const kStopWaitMs = 3000;
// How long a graded run's simulator may go on after the script has ended, as the grader allows.
const kAfterScriptMs = 5000;
// The grader's wall-clock grace for a controller that is silent in lockstep.
const kGraceMs = 1000;

let simulator = null;  // the window simulator's Module
let script = null;     // {worker, detach, stopTimer, onEnd} while an interpreter runs
let grading = null;    // {module, ...} while a graded run goes on
let fileName = 'square.txt';  // what Save calls the editor's script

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

async function startSimulator() {
    const config = {
        arguments: [],
        print: simulatorLog,
        printErr: simulatorLog,
        onRunEnded: (code) => {
            setStatus(`The simulator has ended (exit code ${code}); reload the page to start it again.`);
        },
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

// Findings of the last check by line: line -> [text, ...].
let findingLines = new Map();

function updateGutter() {
    const lines = $('editor').value.split('\n').length;
    const gutter = $('gutter');
    gutter.textContent = '';
    for (let i = 1; i <= lines; ++i) {
        const number = document.createElement('span');
        number.textContent = `${i}\n`;
        if (findingLines.has(i)) {
            number.className = 'finding';
            number.title = findingLines.get(i).join('\n');
        }
        gutter.append(number);
    }
    gutter.scrollTop = $('editor').scrollTop;
}

function setEditor(text, name) {
    $('editor').value = text;
    if (name) {
        fileName = name;
    }
    showFindings([]);
}

function fillExamples() {
    const select = $('examples');
    for (const name of listFolder('/examples', (n) => n.endsWith('.txt'))) {
        select.append(new Option(name, name, false, name === 'square.txt'));
    }
    select.addEventListener('change', () => setEditor(readText(`/examples/${select.value}`), select.value));
    setEditor(readText(`/examples/${select.value}`), select.value);
}

// Open: a script file from the computer into the editor. Save: the editor's script as a file.
function setUpFiles() {
    $('open').addEventListener('click', () => $('open-file').click());
    $('open-file').addEventListener('change', async () => {
        const file = $('open-file').files[0];
        if (file) {
            setEditor(await file.text(), file.name);
            setStatus(`Opened ${file.name}.`);
        }
        $('open-file').value = '';
    });
    $('save').addEventListener('click', () => {
        const link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob([$('editor').value], {type: 'text/plain'}));
        link.download = fileName;
        link.click();
        setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    });
}

// --- The check before a run -----------------------------------------------------------------

// Shows `findings` ({line, message, hint}) in the gutter and in the list under the editor.
function showFindings(findings) {
    findingLines = new Map();
    const list = $('findings');
    list.textContent = '';
    for (const finding of findings) {
        const text = finding.hint ? `${finding.message} (${finding.hint})` : finding.message;
        if (!findingLines.has(finding.line)) {
            findingLines.set(finding.line, []);
        }
        findingLines.get(finding.line).push(text);
        const item = document.createElement('li');
        item.textContent = finding.line > 0 ? `line ${finding.line}: ${text}` : text;
        item.dataset.line = String(finding.line);
        list.append(item);
    }
    list.hidden = findings.length === 0;
    updateGutter();
}

// Checks `text` as the file `file` with the interpreter's --check; resolves to its findings.
function checkScript(text, file) {
    return new Promise((resolve) => {
        let out = '';
        let err = '';
        const worker = new Worker('worker.js');
        worker.addEventListener('message', (event) => {
            const data = event.data;
            if (data.out !== undefined) {
                out += data.out;
            } else if (data.err !== undefined) {
                err += data.err;
            } else if (data.ended !== undefined) {
                worker.terminate();
                resolve(parseFindings(out, err, file));
            }
        });
        worker.addEventListener('error', () => {
            worker.terminate();
            resolve([]);
        });
        worker.postMessage({run: {file, text, args: ['--check', file]}});
    });
}

// The findings of --check's output: "FILE:LINE: message" (or "FILE: message") lines, with the
// hints of standard error ("FILE:LINE: hint", in the same order) beside the finding of their
// line.
function parseFindings(out, err, file) {
    const parse = (line) => {
        if (!line.startsWith(`${file}:`)) {
            return null;
        }
        const rest = line.slice(file.length + 1);
        const found = /^(\d+): (.*)$/.exec(rest);
        return found ? {line: Number(found[1]), message: found[2]} : {line: 0, message: rest.trim()};
    };
    const findings = out.split('\n').map(parse).filter(Boolean);
    const hints = err.split('\n').map(parse).filter(Boolean);
    for (const hint of hints) {
        const finding = findings.find((f) => f.line === hint.line && f.hint === undefined);
        if (finding) {
            finding.hint = hint.message;
        }
    }
    return findings;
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

function setBusy(busy) {
    $('run').disabled = busy;
    $('grade').disabled = busy;
    $('stop').disabled = !busy;
    if (!hook) {
        setStatus(busy ? 'The script runs; Stop interrupts it.' : 'Ready: edit the script and press Run.');
    }
}

// Starts the interpreter in a new worker on `text`, written to `file` there, with the
// environment variables `env`. `onEnd(note)` is called once when it has ended.
function startInterpreter(text, file, env, onEnd) {
    const worker = new Worker('worker.js');
    const detach = orvexNet.attachWorker(worker);
    script = {worker, detach, stopTimer: null, onEnd};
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
    worker.postMessage({run: {file, text, args: ['--run', file], env}});
    setBusy(true);
}

function endScript(note) {
    if (script === null) {
        return;
    }
    const ended = script;
    script = null;
    clearTimeout(ended.stopTimer);
    ended.worker.terminate();
    ended.detach();
    if (note) {
        scriptOutput(note, true);
    }
    if (grading === null) {
        setBusy(false);
    }
    ended.onEnd(note);
}

function stopScript() {
    if (script === null || script.stopTimer !== null) {
        return;
    }
    script.worker.postMessage({interrupt: true});
    script.stopTimer = setTimeout(() => endScript('[stopped: the interpreter did not answer]\n'), kStopWaitMs);
}

// Where a script named `name` is put in the interpreter's file system: a name of letters,
// digits, '.', '-' and '_', so that the shell's "file" line carries it as it is.
function scriptPath(name) {
    return `/scripts/${name.replace(/[^A-Za-z0-9._-]/g, '_') || 'script.txt'}`;
}

// Run: the check's findings at their lines, then the script against the window's simulator.
async function runEditor() {
    $('output').textContent = '';
    setBusy(true);
    const text = $('editor').value;
    const file = scriptPath(fileName);
    showFindings(await checkScript(text, file));
    startInterpreter(text, file, {}, () => {});
}

// --- Grading: "Check my solution" and the test hook -----------------------------------------

async function sha256Hex(bytes) {
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

// A binary PPM image ("P6 W H 255" and RGB bytes) drawn onto the canvas #picture.
function showPicture(bytes) {
    const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(new TextDecoder('latin1').decode(bytes.subarray(0, 32)));
    if (!header) {
        return;
    }
    const [width, height] = [Number(header[1]), Number(header[2])];
    const pixels = bytes.subarray(header[0].length);
    const canvas = $('picture');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    const image = context.createImageData(width, height);
    for (let i = 0, j = 0; i < width * height * 3; i += 3, j += 4) {
        image.data[j] = pixels[i];
        image.data[j + 1] = pixels[i + 1];
        image.data[j + 2] = pixels[i + 2];
        image.data[j + 3] = 255;
    }
    context.putImageData(image, 0, 0);
    canvas.hidden = false;
}

// The verdict as the grader's report says it: passed or not, then each goal with its reason.
function showVerdict(verdict) {
    const summary = $('verdict-summary');
    summary.textContent = '';
    const head = document.createElement('p');
    head.className = verdict.passed ? 'passed' : 'failed';
    head.textContent = `${verdict.passed ? 'Passed' : 'Not passed'}: ${verdict.goals_met} of ` +
        `${verdict.goal_count} goals met in ${verdict.simulated_seconds} simulated seconds` +
        (verdict.end ? ` (run ended: ${verdict.end})` : '') + '.';
    summary.append(head);
    if (verdict.problem) {
        const problem = document.createElement('p');
        problem.className = 'failed';
        problem.textContent = verdict.problem;
        summary.append(problem);
    }
    const list = document.createElement('ul');
    for (const goal of verdict.goals) {
        const item = document.createElement('li');
        item.className = goal.met ? 'passed' : 'failed';
        item.textContent = `${goal.met ? '✓' : '✗'} ${goal.goal}${goal.reason ? ` — ${goal.reason}` : ''}`;
        list.append(item);
    }
    summary.append(list);
}

// The simulator options of a graded run: the grader's headless lockstep run of the exercise,
// on a free port of the page's network.
function gradingArguments(exercise, name, seed, full) {
    const args = ['--headless', '--lockstep', '--speed', 'max', '--port', '0',
                  '--exercise', `exercises/${exercise}`, '--grace', String(kGraceMs),
                  '--record', `/run/${exercise}.rec`, '--verdict', '/run/verdict.json',
                  '--picture', '/run/picture.ppm', '--name', `/scripts/${name}`];
    if (!full) {
        args.push('--end-on-disconnect');
    }
    if (seed !== null) {
        args.push('--seed', String(seed));
    }
    return args;
}

// The grader's wall-clock limit for `exercise`: its "wall", else its time limit and 30 s.
function wallSeconds(exercise) {
    const text = readText(`/exercises/${exercise}/exercise.txt`);
    const setting = (key) => Number((new RegExp(`^${key}\\s*=\\s*(\\S+)`, 'm').exec(text) || [])[1] || 0);
    return setting('wall') || setting('time') + 30;
}

// Grades `text` (the file `name`) against exercises/`exercise` as the grader does. Resolves to
// {sha256, verdict} once the verdict is shown, or rejects with the reason the run failed.
function gradeScript(exercise, text, name, seed = null, full = false) {
    $('output').textContent = '';
    $('results').hidden = false;
    $('record-sha256').textContent = '';
    $('verdict').textContent = '';
    $('verdict-summary').textContent = 'The run goes on…';
    $('picture').hidden = true;
    setBusy(true);
    return new Promise((resolve, reject) => {
        const run = {ended: false, timers: []};
        grading = run;
        const fail = (reason) => {
            if (run.ended) {
                return;
            }
            run.ended = true;
            run.timers.forEach(clearTimeout);
            if (run.module) {
                run.module.pauseMainLoop();
            }
            grading = null;
            endScript('');
            setBusy(false);
            $('verdict-summary').textContent = reason;
            scriptOutput(`[${reason}]\n`, true);
            reject(new Error(reason));
        };
        const finished = async () => {
            if (run.ended) {
                return;
            }
            run.ended = true;
            run.timers.forEach(clearTimeout);
            timings.runEndMs = performance.now();
            grading = null;
            endScript('');
            setBusy(false);
            try {
                const FS = run.module.FS;
                const record = FS.readFile(`/run/${exercise}.rec`);
                const sha256 = await sha256Hex(record);
                const json = FS.readFile('/run/verdict.json', {encoding: 'utf8'});
                const verdict = JSON.parse(json);
                // For the replay viewer's "Replay this run" (web/replay-hook.js).
                window.dispatchEvent(new CustomEvent('orvex-record', {
                    detail: {name: `${exercise}.rec`, bytes: record, verdict}}));
                $('record-sha256').textContent = sha256;
                $('verdict').textContent = json;
                showVerdict(verdict);
                if (FS.analyzePath('/run/picture.ppm').exists) {
                    showPicture(FS.readFile('/run/picture.ppm'));
                }
                resolve({sha256, verdict});
            } catch (error) {
                $('verdict-summary').textContent = `No record of the run: ${error}`;
                reject(error);
            }
        };
        const wall = wallSeconds(exercise);
        run.timers.push(setTimeout(() => fail(`stopped at the wall-clock limit of ${wall} s`), wall * 1000));
        let port = null;
        createOrvexSimulator({
            arguments: gradingArguments(exercise, name, seed, full),
            print: (line) => {
                const found = /^Listening on port (\d+)$/.exec(line);
                if (found && port === null) {
                    port = found[1];
                    timings.runStartMs = performance.now();
                    startInterpreter(text, scriptPath(name), {ORVEX_PORT: port}, () => {
                        // The run ends on the script's disconnect; a script that never
                        // connected leaves the lockstep simulator waiting.
                        run.timers.push(setTimeout(() => fail(
                            'the simulator did not end after the script; did the script ' +
                            'connect (orvex::connect 0)?'), kAfterScriptMs));
                    });
                } else {
                    simulatorLog(`[${exercise}] ${line}`);
                }
            },
            printErr: (line) => simulatorLog(`[${exercise}] ${line}`),
            preRun: [(module) => module.FS.mkdirTree('/run')],
            onRunEnded: (code) => (code === 0 ? finished() : fail(`the simulator ended with exit code ${code}`)),
        }).then((module) => {
            run.module = module;
        });
    });
}

// "Check my solution": the editor's script against the chosen exercise.
async function gradeEditor() {
    const exercise = $('exercises').value;
    setStatus(`Checking the script against exercise ${exercise}…`);
    try {
        const {verdict} = await gradeScript(exercise, $('editor').value, fileName);
        setStatus(`Exercise ${exercise}: ${verdict.passed ? 'passed' : 'not passed yet'}.`);
    } catch (error) {
        setStatus(`Exercise ${exercise}: the run failed.`);
    }
}

async function runHook() {
    const exercise = params.get('exercise');
    const url = params.get('script');
    setStatus(`Running ${url} against exercise ${exercise}…`);
    const response = await fetch(url);
    if (!response.ok) {
        throw new Error(`cannot fetch the script ${url}: ${response.status}`);
    }
    const name = url.split('/').pop() || 'script.txt';
    setEditor(await response.text(), name);
    try {
        await gradeScript(exercise, $('editor').value, name,
                          params.has('seed') ? params.get('seed') : null, params.get('full') === '1');
        const seconds = ((timings.runEndMs - timings.runStartMs) / 1000).toFixed(2);
        setStatus(`Done in ${seconds} s.`);
        document.body.dataset.hook = 'done';
    } catch (error) {
        document.body.dataset.hook = 'failed';
    }
}

// --- Start-up -------------------------------------------------------------------------------

async function main() {
    $('editor').addEventListener('input', updateGutter);
    $('editor').addEventListener('scroll', () => {
        $('gutter').scrollTop = $('editor').scrollTop;
    });
    $('run').addEventListener('click', runEditor);
    $('grade').addEventListener('click', gradeEditor);
    $('stop').addEventListener('click', stopScript);
    $('findings').addEventListener('click', (event) => {
        const line = Number(event.target.dataset.line || 0);
        if (line > 0) {
            const lines = $('editor').value.split('\n');
            const start = lines.slice(0, line - 1).reduce((sum, l) => sum + l.length + 1, 0);
            $('editor').focus();
            $('editor').setSelectionRange(start, start + lines[line - 1].length);
        }
    });
    setUpFiles();
    await startSimulator();
    fillExamples();
    fillExercises();
    setBusy(false);
    if (hook) {
        await runHook();
        return;
    }
    document.body.dataset.ready = 'yes';
}

main().catch((error) => {
    setStatus(`The page could not start: ${error.message || error}`);
    document.body.dataset.hook = 'failed';
    console.error(error);
});
