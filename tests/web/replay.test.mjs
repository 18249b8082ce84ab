// The replay viewer's readers (web/replay.js) under Node, without a browser: run records read
// as formats/RunRecord.cpp reads them (later versions' longer entries and unknown chunks
// skipped, a record cut off inside a chunk read up to it, broken ones refused), and the shape
// lines of tracks and robot files read as the simulator reads them.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {replayScript, sourceDir} from './browser.mjs';

const {parseRecord, readShapes, readGoals} = replayScript();
// A value of the script's own realm as a plain one, for deepEqual.
const plain = (value) => JSON.parse(JSON.stringify(value));

// A record's bytes: the header, then chunks [kind, payload bytes].
function recordBytes(chunks) {
    const parts = [Buffer.from('ORVEXREC'), Buffer.from([1, 0, 0, 0])];
    for (const [kind, payload] of chunks) {
        const header = Buffer.alloc(5);
        header.writeUInt8(kind, 0);
        header.writeUInt32LE(payload.length, 1);
        parts.push(header, payload);
    }
    return new Uint8Array(Buffer.concat(parts));
}

// A frame chunk's payload with robots [id, x, y, heading, flags], entry sizes as given (the
// extra bytes of a later version are zeros).
function framePayload(frame, seconds, robots, {robotSize = 17, happeningSize = 21, alive = [], happenings = []} = {}) {
    const parts = [];
    const head = Buffer.alloc(20);
    head.writeBigInt64LE(BigInt(frame), 0);
    head.writeDoubleLE(seconds, 8);
    head.writeUInt8(robotSize, 16);
    head.writeUInt8(happeningSize, 17);
    head.writeUInt16LE(robots.length, 18);
    parts.push(head);
    for (const [id, x, y, heading, flags] of robots) {
        const entry = Buffer.alloc(robotSize);
        entry.writeInt32LE(id, 0);
        entry.writeFloatLE(x, 4);
        entry.writeFloatLE(y, 8);
        entry.writeFloatLE(heading, 12);
        entry.writeUInt8(flags, 16);
        parts.push(entry);
    }
    const bits = Buffer.alloc(4 + Math.ceil(alive.length / 8));
    bits.writeUInt32LE(alive.length, 0);
    alive.forEach((on, i) => {
        bits[4 + (i >> 3)] |= on ? 1 << (i & 7) : 0;
    });
    parts.push(bits);
    const count = Buffer.alloc(2);
    count.writeUInt16LE(happenings.length, 0);
    parts.push(count);
    for (const [kind, robot, code, x, y, reach] of happenings) {
        const entry = Buffer.alloc(happeningSize);
        entry.writeUInt8(kind, 0);
        entry.writeInt32LE(robot, 1);
        entry.writeInt32LE(code, 5);
        entry.writeFloatLE(x, 9);
        entry.writeFloatLE(y, 13);
        entry.writeFloatLE(reach, 17);
        parts.push(entry);
    }
    return Buffer.concat(parts);
}

test('a record the native simulator wrote reads whole', () => {
    const bytes = fs.readFileSync(path.join(sourceDir, 'tests/apps/simulator/fixtures/square-solution.rec'));
    const record = parseRecord(new Uint8Array(bytes));
    assert.equal(record.version, 1);
    assert.equal(record.info.seed, '7');
    assert.ok(record.complete);
    assert.equal(record.endReason, 'disconnect');
    assert.ok(record.frames.length > 100);
    assert.deepEqual(plain(Object.keys(record.robotTypes)), ['0']);
    assert.match(record.trackText, /shape/);
    // Frames in order, each later than the one before.
    for (let i = 1; i < record.frames.length; ++i) {
        assert.ok(record.frames[i].seconds >= record.frames[i - 1].seconds);
        assert.ok(record.frames[i].frame > record.frames[i - 1].frame);
    }
});

test('later versions, unknown chunks and a cut-off end read as the native reader reads them', () => {
    const entities = Buffer.alloc(20);
    entities.writeUInt32LE(0, 0);
    entities.writeUInt32LE(1, 4);
    entities.writeFloatLE(0.5, 8);
    entities.writeFloatLE(-0.5, 12);
    entities.writeInt32LE(3, 16);
    const robot = Buffer.alloc(8);
    robot.writeInt32LE(4, 0);
    robot.writeInt32LE(2, 4);
    const first = framePayload(1, 0.02, [[4, 1, 2, 90, 1]], {alive: [true]});
    // A later version: robot entries of 20 bytes, happenings of 25, both still read.
    const later = framePayload(2, 0.04, [[4, 1.5, 2, 90, 3]],
                               {robotSize: 20, happeningSize: 25, alive: [false], happenings: [[1, 4, 3, 0.5, -0.5, 0]]});
    const whole = recordBytes([[1, Buffer.from('rate=50\nseed=3\n')], [4, robot], [5, entities],
                               [99, Buffer.from('a chunk of a later version')], [6, first], [6, later],
                               [7, Buffer.from('time limit')]]);
    const record = parseRecord(whole);
    assert.equal(record.info.seed, '3');
    assert.equal(record.robotTypes[4], 2);
    assert.deepEqual(plain(record.entities), [{x: 0.5, y: -0.5, value: 3}]);
    assert.equal(record.frames.length, 2);
    assert.deepEqual(plain(record.frames[1].robots[0]), {id: 4, x: 1.5, y: 2, heading: 90, flags: 3});
    assert.deepEqual(plain(record.frames[1].alive), [false]);
    assert.equal(record.frames[1].happenings[0].kind, 'collected');
    assert.ok(record.complete);
    assert.equal(record.endReason, 'time limit');

    // Cut anywhere inside the last frame: the first frame and no end.
    const cut = parseRecord(whole.subarray(0, whole.length - 10));
    assert.equal(cut.frames.length, 2);
    assert.equal(cut.complete, false);
    const inFrame = parseRecord(whole.subarray(0, whole.length - 5 - 10 - 5 - later.length + 7));
    assert.equal(inFrame.frames.length, 1);
});

test('what is no record, or breaks it inside a whole chunk, is refused', () => {
    const cases = [
        [new Uint8Array(Buffer.from('ORVEXRE')), /not a run record/],
        [new Uint8Array(Buffer.from('NOTAREC\0\x01\0\0\0')), /not a run record/],
        [recordBytes([[6, framePayload(1, 0.02, [[0, NaN, 0, 0, 0]])]]), /robot 0 has a position/],
        [recordBytes([[6, framePayload(1, -1, [])]]), /out of range/],
        [recordBytes([[6, framePayload(1, 0.02, [], {robotSize: 16})]]), /shorter/],
        [recordBytes([[6, framePayload(1, 0.02, [[0, 0, 0, 0, 0]]).subarray(0, 30)]]), /ends too early/],
    ];
    for (const [bytes, message] of cases) {
        assert.throws(() => parseRecord(bytes), message);
    }
});

test('shape lines read as the track reader reads them', () => {
    const cases = [
        ['shape = line , 0 , 0 , 1 , 1', {walls: [[0, 0, 1, 1]]}],
        ['Shape=line,0,0,1,1', {}],                        // keywords are compared exactly
        ['\tshape=line,0,0,1,1', {}],                      // a tab belongs to the keyword
        ['shape=line,\t1,2,3,4', {walls: [[1, 2, 3, 4]]}],  // but not to a number
        ['shape=line,0,0', {walls: [[0, 0, 0, 0]]}],         // missing fields read 0
        ['shape=line,1x,y,2.5e1,-.5\r', {walls: [[1, 0, 25, -0.5]]}],
        ['shape = bold_line, -3, 0, 3, 0', {floorLines: [[-3, 0, 3, 0]]}],
        ['shape = circle, 1, 2, 0.3', {circles: [[1, 2, 0.3]]}],
        ['shape = tri, 0, 0, 0.2, 0.3', {triangles: [[0, 0, 0.2, 0.3]]}],
        ['Light = 2, 1.5, 0.8', {lights: [[2, 1.5, 0.8]]}],
        ['shape = square, 1, 2', {}],
        ['EOF\nshape=line,0,0,1,1', {}],
        [`shape=line,0,0,1,1${' '.repeat(1100)}`, {}],    // a line longer than the format
    ];
    for (const [text, expected] of cases) {
        const shapes = plain(readShapes(text));
        assert.deepEqual(shapes, {walls: [], floorLines: [], circles: [], triangles: [], lights: [], ...expected}, text);
    }
});

test('the goals of an exercise file with the areas of reach and visit, in the order of the file', () => {
    const text = fs.readFileSync(path.join(sourceDir, 'exercises/square/exercise.txt'), 'utf8') +
        'reach = 1.5, 0.5, 0.3, robot 1\r\n# reach = 9, 9, 9\ncollect = 3, any\n';
    assert.deepEqual(plain(readGoals(text)), [
        {key: 'robots', areas: []},
        {key: 'visit', areas: [{x: -1.093, y: -0.172, radius: 0.1}, {x: -0.641, y: -0.385, radius: 0.1},
                               {x: -0.428, y: 0.067, radius: 0.1}, {x: -0.88, y: 0.28, radius: 0.1}]},
        {key: 'walls', areas: []},
        {key: 'reach', areas: [{x: 1.5, y: 0.5, radius: 0.3}]},
        {key: 'collect', areas: []},
    ]);
});
