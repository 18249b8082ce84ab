// The grader's HTML report: sorts the class table by the column whose name is chosen (again:
// the other way round), and opens the run of the row chosen: its picture, its log and its
// record in the replay viewer (OrvexReplay, from web/replay.js, inline before this script).
// Everything comes from the page itself (#orvex-runs), so the report works opened from the
// disk. The address's #run-N opens run N.
(function () {
    'use strict';

    const $ = (id) => document.getElementById(id);
    const runs = JSON.parse($('orvex-runs').textContent);
    const body = $('results').tBodies[0];

    // Sort keys: the script's and the exercise's names as text, the others as numbers; ties keep
    // the script order.
    function sortBy(header) {
        const key = header.dataset.key;
        const ascending = header.getAttribute('aria-sort') !== 'ascending';
        for (const other of $('results').tHead.rows[0].cells) {
            other.removeAttribute('aria-sort');
        }
        header.setAttribute('aria-sort', ascending ? 'ascending' : 'descending');
        const rows = [...body.rows];
        const text = key === 'script' || key === 'exercise';
        const value = (row) => (text ? row.dataset[key] : Number(row.dataset[key]));
        rows.sort((a, b) => {
            const x = value(a);
            const y = value(b);
            const order = text ? x.localeCompare(y) : x - y;
            return (ascending ? order : -order) || Number(a.dataset.run) - Number(b.dataset.run);
        });
        body.append(...rows);
    }

    for (const header of $('results').tHead.rows[0].cells) {
        if (header.dataset.key) {
            header.querySelector('button').addEventListener('click', () => sortBy(header));
        }
    }

    function decodeBase64(text) {
        const binary = atob(text);
        const bytes = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; ++i) {
            bytes[i] = binary.charCodeAt(i);
        }
        return bytes;
    }

    let viewer = null;

    // Shows run `index` under the table.
    function openRun(index) {
        const run = runs[index];
        if (!run) {
            return;
        }
        for (const row of body.rows) {
            row.classList.toggle('chosen', Number(row.dataset.run) === index);
        }
        const section = $('run');
        section.hidden = false;
        section.dataset.run = String(index);
        $('run-title').textContent = `${run.script}: ${run.passed ? 'pass' : 'FAIL'}`;
        $('run-why').replaceChildren(...run.why.map((line) => {
            const item = document.createElement('li');
            item.textContent = line;
            return item;
        }));
        $('run-figure').hidden = !run.picture;
        $('run-picture').src = run.picture || '';
        $('run-picture').alt = run.picture ? `The picture of ${run.name}` : '';
        $('run-log-link').hidden = !run.log;
        $('run-log-link').href = run.log || '';
        $('run-log').textContent = run.logText === null ? '(no log)' : run.logText;
        viewer?.pause();
        viewer = null;
        const replay = $('run-replay');
        replay.replaceChildren();
        delete replay.dataset.state;
        if (run.record === null) {
            replay.textContent = 'No record of this run.';
        } else {
            try {
                const record = OrvexReplay.parseRecord(decodeBase64(run.record));
                viewer = new OrvexReplay.Viewer(replay, record, {goals: run.goals, title: 'Replay'});
            } catch (error) {
                replay.textContent = `The record cannot be played: ${error.message}`;
            }
        }
        section.scrollIntoView({block: 'nearest'});
    }

    body.addEventListener('click', (event) => {
        const link = event.target.closest('a.open');
        if (link) {
            event.preventDefault();
            const index = Number(link.closest('tr').dataset.run);
            history.replaceState(null, '', `#run-${index}`);
            openRun(index);
        }
    });

    const chosen = /^#run-(\d+)$/.exec(location.hash);
    if (chosen) {
        openRun(Number(chosen[1]));
    }
    window.orvexReport = {openRun, viewer: () => viewer};
})();
