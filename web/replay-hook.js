// The page's replay: "Open a run record" plays a .rec file from the disk (the simulator's
// --record, the grader's NAME.rec, or a record this page made) in the replay viewer
// (replay.js); after the test hook's run (index.html?exercise=...&script=...) "Replay this
// run" plays the record the page just made. page.js announces that record with the window
// event "orvex-record" ({detail: {name, bytes}}); nothing else ties the two together.
(function () {
    'use strict';

    const $ = (id) => document.getElementById(id);
    let lastRun = null;

    // Plays `bytes` (a Uint8Array) under the controls, or says why it cannot.
    function play(bytes, title) {
        const view = $('replay-view');
        delete view.dataset.state;
        try {
            const record = OrvexReplay.parseRecord(bytes);
            new OrvexReplay.Viewer(view, record, {title});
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
            play(lastRun.bytes, `This page's run: ${lastRun.name}`);
        }
    });
})();
