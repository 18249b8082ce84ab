// The page's replay: "Open a run record" plays a .rec file from the disk (the simulator's
// --record, the grader's NAME.rec, or a record this page made) in the replay viewer
// (replay.js); after the test hook's run (index.html?exercise=...&script=...) "Replay this
// run" plays the record the page just made, its goal areas green or red as the verdict has
// them. page.js announces that record with the window event "orvex-record" ({detail: {name,
// bytes, verdict}}); nothing else ties the two together. The goal areas come from the
// shipped exercise of the record's name (its info "exercise", by the folder's name) when the
// page has it.
(function () {
    'use strict';

    const $ = (id) => document.getElementById(id);
    let lastRun = null;

    // The goals of the exercise `record` names, from the page's own copy of the shipped
    // exercises, with whether each was met from `verdict` (the grader's verdict JSON); none
    // when the page has no such exercise.
    function goalsOf(record, verdict) {
        const folder = (record.info.exercise || '').replace(/\/+$/, '').split('/').pop();
        const files = window.orvexPage?.simulator?.FS;
        const file = `/exercises/${folder}/exercise.txt`;
        if (!folder || !files || !files.analyzePath(file).exists) {
            return [];
        }
        const goals = OrvexReplay.readGoals(files.readFile(file, {encoding: 'utf8'}));
        const outcomes = verdict ? verdict.goals || [] : [];
        return goals.map((goal, i) => (outcomes.length === goals.length ? {...goal, met: outcomes[i].met} : goal));
    }

    // Plays `bytes` (a Uint8Array) under the controls, or says why it cannot.
    function play(bytes, title, verdict = null) {
        const view = $('replay-view');
        delete view.dataset.state;
        try {
            const record = OrvexReplay.parseRecord(bytes);
            new OrvexReplay.Viewer(view, record, {title, goals: goalsOf(record, verdict)});
            $('replay-error').textContent = '';
        } catch (error) {
            view.replaceChildren();
            $('replay-error').textContent = `${title}: ${error.message}`;
        }
    }

    $('replay-file').addEventListener('change', async () => {
        const file = $('replay-file').files[0];
        if (file) {
            play(new Uint8Array(await file.arrayBuffer()), file.name);
        }
    });

    window.addEventListener('orvex-record', (event) => {
        lastRun = event.detail;
        $('replay-last').hidden = false;
    });
    $('replay-last').addEventListener('click', () => {
        if (lastRun) {
            play(lastRun.bytes, `This page's run: ${lastRun.name}`, lastRun.verdict);
        }
    });
})();
