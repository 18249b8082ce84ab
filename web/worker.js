// The interpreter's Web Worker. The page sends {run: {file, text, args, env}}: the script
// `text` is written to `file` in the interpreter's file system and the interpreter started in
// that file's folder with `args` (for example --run FILE) and the environment variables of
// `env` (for example ORVEX_PORT), if any. It sends back {out: text} and
// {err: text} as the program writes, then {ended: exitCode}. {interrupt: true} raises the
// interpreter's interrupt flag (Stop, as Ctrl-C at a terminal). The in-page network's
// messages ({orvexNet: ...}) go to the network of this worker.
'use strict';

importScripts('OrvexInterpreter.js');

let program = null;  // the interpreter's Module once started

// Collects one output stream's bytes and posts them as text, a line at a time and whatever
// is left when the program ends.
function outputStream(kind) {
    const decoder = new TextDecoder();
    let bytes = [];
    const flush = () => {
        if (bytes.length > 0) {
            self.postMessage({[kind]: decoder.decode(new Uint8Array(bytes), {stream: true})});
            bytes = [];
        }
    };
    return {
        put(code) {
            if (code === null) {
                return;
            }
            bytes.push(code & 0xff);
            if (code === 10) {
                flush();
            }
        },
        flush,
    };
}

function start(run) {
    const out = outputStream('out');
    const err = outputStream('err');
    const folder = run.file.slice(0, run.file.lastIndexOf('/')) || '/';
    program = {
        arguments: run.args,
        stdin: () => null,
        stdout: (code) => out.put(code),
        stderr: (code) => err.put(code),
        preRun: [(module) => {
            module.FS.mkdirTree(folder);
            module.FS.writeFile(run.file, run.text);
            module.FS.chdir(folder);
            Object.assign(module.ENV, run.env || {});
        }],
        onRunEnded: (code) => {
            out.flush();
            err.flush();
            self.postMessage({ended: code});
        },
        onAbort: (what) => {
            err.put(null);
            self.postMessage({err: `The interpreter stopped: ${what}\n`});
            self.postMessage({ended: 1});
        },
    };
    createOrvexInterpreter(program);
}

self.onmessage = (event) => {
    const data = event.data;
    if (globalThis.orvexNet && orvexNet.takeMessage(data)) {
        return;
    }
    if (data.run && program === null) {
        start(data.run);
    } else if (data.interrupt && program && program.orvexInterruptFlag) {
        program.HEAP32[program.orvexInterruptFlag >> 2] = 1;
    }
};
