// The replay viewer: plays a run record (the simulator's --record, the grader's NAME.rec, the
// page's own runs) on a 2-D canvas with play, pause, step, seek and speed, drawing the track,
// the items, the goal areas, each robot's path and where it touched a wall or another robot.
// One file for every place that shows a replay: the web page loads it with a <script> tag,
// the grader's HTML report carries it inline. It is a classic script (no module), so it also
// runs in a page opened from the disk, and it defines one global, OrvexReplay:
//
//   OrvexReplay.parseRecord(bytes)        a Uint8Array -> the record (throws Error on a bad one)
//   OrvexReplay.readShapes(text)          a track or robot file's text -> what it draws
//   OrvexReplay.readGoals(text)           an exercise.txt's text -> its goals and their areas
//   new OrvexReplay.Viewer(element, record, {goals, title})
//                                         builds the viewer inside `element`
//
// The record layout is the one docs/exercises.md describes ("The run record"); this reader
// follows formats/RunRecord.cpp: unknown chunk kinds and the extra bytes of longer entries are
// skipped, and a record cut off inside a chunk reads up to the last whole chunk.
(function (global) {
    'use strict';

    const kMagic = 'ORVEXREC';
    const kInfoChunk = 1;
    const kTrackChunk = 2;
    const kRobotFileChunk = 3;
    const kRobotChunk = 4;
    const kEntitiesChunk = 5;
    const kFrameChunk = 6;
    const kEndChunk = 7;
    const kRobotEntrySize = 17;
    const kHappeningEntrySize = 21;
    const kMaxMagnitude = 1e9;

    // Robot flags in a frame.
    const kWallContact = 1;
    const kRobotContact = 2;

    // The robot's collision radius, world units, for robots whose type has no outline.
    const kRobotRadius = 0.125;
    // Speeds the viewer offers; x1 is real time.
    const kSpeeds = [1 / 16, 1 / 8, 1 / 4, 1 / 2, 1, 2, 4, 8, 16, 32, 64];
    const kPathColours = ['#ff8c00', '#3399ff', '#ff4dcc', '#ffff33', '#9966ff', '#33ffff',
                          '#ff6666', '#b3ff66'];
    // How long a signal's ring is shown, simulated seconds.
    const kPulseSeconds = 0.5;

    const decoder = new TextDecoder('utf-8');

    // Little-endian fields off a byte range; a read past its end throws.
    class ByteReader {
        constructor(bytes, start, end) {
            this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
            this.bytes = bytes;
            this.pos = start;
            this.end = end;
        }
        need(count) {
            if (this.end - this.pos < count) {
                throw new Error(`a chunk ends too early at byte ${this.pos}`);
            }
            const at = this.pos;
            this.pos += count;
            return at;
        }
        u8() { return this.view.getUint8(this.need(1)); }
        u16() { return this.view.getUint16(this.need(2), true); }
        u32() { return this.view.getUint32(this.need(4), true); }
        i32() { return this.view.getInt32(this.need(4), true); }
        i64() { return Number(this.view.getBigInt64(this.need(8), true)); }
        f32() { return this.view.getFloat32(this.need(4), true); }
        f64() { return this.view.getFloat64(this.need(8), true); }
        skip(count) { this.need(count); }
        rest() {
            const text = decoder.decode(this.bytes.subarray(this.pos, this.end));
            this.pos = this.end;
            return text;
        }
        left() { return this.end - this.pos; }
    }

    function sane(value) {
        return Number.isFinite(value) && Math.abs(value) <= kMaxMagnitude;
    }

    function readFrame(chunk) {
        const frame = {frame: chunk.i64(), seconds: chunk.f64(), robots: [], alive: [], happenings: []};
        if (!Number.isFinite(frame.seconds) || frame.seconds < 0 || frame.frame < 0) {
            throw new Error('a frame number or simulated time is out of range');
        }
        const robotSize = chunk.u8();
        const happeningSize = chunk.u8();
        if (robotSize < kRobotEntrySize || happeningSize < kHappeningEntrySize) {
            throw new Error('a frame has entries shorter than this version writes');
        }
        const robots = chunk.u16();
        for (let i = 0; i < robots; ++i) {
            const robot = {id: chunk.i32(), x: chunk.f32(), y: chunk.f32(), heading: chunk.f32(),
                           flags: chunk.u8()};
            chunk.skip(robotSize - kRobotEntrySize);
            if (!sane(robot.x) || !sane(robot.y) || !sane(robot.heading)) {
                throw new Error(`robot ${robot.id} has a position or heading out of range`);
            }
            frame.robots.push(robot);
        }
        const entities = chunk.u32();
        for (let i = 0; i < entities; i += 8) {
            const bits = chunk.u8();
            for (let k = 0; k < 8 && i + k < entities; ++k) {
                frame.alive.push(((bits >> k) & 1) === 1);
            }
        }
        const happenings = chunk.u16();
        for (let i = 0; i < happenings; ++i) {
            const happening = {kind: chunk.u8() === 2 ? 'signal' : 'collected', robot: chunk.i32(),
                               code: chunk.i32(), x: chunk.f32(), y: chunk.f32(), reach: chunk.f32()};
            chunk.skip(happeningSize - kHappeningEntrySize);
            if (!sane(happening.x) || !sane(happening.y) || Number.isNaN(happening.reach)) {
                throw new Error('a happening has a place out of range');
            }
            happening.reach = Math.max(-kMaxMagnitude, Math.min(kMaxMagnitude, happening.reach));
            frame.happenings.push(happening);
        }
        return frame;
    }

    // The record in `bytes` (a Uint8Array): {version, info, trackText, robotFiles, robotTypes,
    // entities, frames, complete, endReason}. Throws an Error saying what is wrong with a file
    // that is no record or breaks the layout inside a whole chunk.
    function parseRecord(bytes) {
        if (bytes.length < 12 || decoder.decode(bytes.subarray(0, 8)) !== kMagic) {
            throw new Error('not a run record');
        }
        const file = new ByteReader(bytes, 8, bytes.length);
        const record = {version: file.u16(), info: {}, trackText: '', robotFiles: {}, robotTypes: {},
                        entities: [], frames: [], complete: false, endReason: ''};
        file.u16();
        while (file.left() >= 5) {
            const kind = file.u8();
            const length = file.u32();
            if (length > file.left()) {
                break;  // a chunk cut off: the record ends before it
            }
            const start = file.pos;
            const chunk = new ByteReader(bytes, start, start + length);
            file.skip(length);
            try {
                if (kind === kInfoChunk) {
                    for (const line of chunk.rest().split('\n')) {
                        const equals = line.indexOf('=');
                        if (equals >= 0) {
                            record.info[line.slice(0, equals)] = line.slice(equals + 1);
                        }
                    }
                } else if (kind === kTrackChunk) {
                    record.trackText = chunk.rest();
                } else if (kind === kRobotFileChunk) {
                    const type = chunk.i32();
                    record.robotFiles[type] = chunk.rest();
                } else if (kind === kRobotChunk) {
                    const id = chunk.i32();
                    record.robotTypes[id] = chunk.i32();
                } else if (kind === kEntitiesChunk) {
                    const first = chunk.u32();
                    const count = chunk.u32();
                    if (first !== record.entities.length || count > chunk.left() / 12) {
                        throw new Error('the entity list is out of order');
                    }
                    for (let i = 0; i < count; ++i) {
                        const entity = {x: chunk.f32(), y: chunk.f32(), value: chunk.i32()};
                        if (!sane(entity.x) || !sane(entity.y)) {
                            throw new Error('an entity has a place out of range');
                        }
                        record.entities.push(entity);
                    }
                } else if (kind === kFrameChunk) {
                    record.frames.push(readFrame(chunk));
                } else if (kind === kEndChunk) {
                    record.complete = true;
                    record.endReason = chunk.rest();
                }
            } catch (error) {
                throw new Error(`broken chunk of kind ${kind} at byte ${start}: ${error.message}`);
            }
        }
        return record;
    }

    // A number as the C library's atof reads the start of a field: 0 when none.
    function fieldNumber(field) {
        const found = /^[\t\n\v\f\r]*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?/.exec(field || '');
        return found ? Number(found[0].trim()) : 0;
    }

    // What the "shape" and "Light" lines of a track or robot file draw, read as the simulator
    // reads them: fields split at "=" and ",", spaces removed, the key and the shape kind
    // compared exactly, numbers read as atof does, reading ends at an "EOF" line. Returns
    // {walls, floorLines, circles, triangles, lights}: [x1, y1, x2, y2] for the lines,
    // [x, y, radius] for circles and lights, [x, y, width, length] for triangles.
    function readShapes(text) {
        const shapes = {walls: [], floorLines: [], circles: [], triangles: [], lights: []};
        for (let line of text.split('\n')) {
            if (line.endsWith('\r')) {
                line = line.slice(0, -1);
            }
            if (line.length > 1023) {
                continue;  // outside the format, skipped as the simulator skips it
            }
            const fields = line.split(/[=,]/).map((field) => field.replace(/ /g, ''));
            const number = (i) => fieldNumber(fields[i]);
            if (fields[0] === 'EOF') {
                break;
            }
            if (fields[0] === 'Light') {
                shapes.lights.push([number(1), number(2), number(3)]);
            } else if (fields[0] === 'shape') {
                const values = [number(2), number(3), number(4), number(5)];
                if (fields[1] === 'line') {
                    shapes.walls.push(values);
                } else if (fields[1] === 'bold_line') {
                    shapes.floorLines.push(values);
                } else if (fields[1] === 'circle') {
                    shapes.circles.push(values.slice(0, 3));
                } else if (fields[1] === 'tri') {
                    shapes.triangles.push(values);
                }
            }
        }
        return shapes;
    }

    const kGoalKeys = ['reach', 'visit', 'collect', 'walls', 'line', 'robots', 'meet', 'signals'];

    // The goals of an exercise file (exercise.txt) in the order of the file, each {key,
    // areas}: the circles of "reach" and "visit" ([{x, y, radius}], a final "robot N" or "any"
    // left out), none for the others. The settings (time, seed, ...) are no goals. The grader
    // checks the file; this only reads what a valid one says.
    function readGoals(text) {
        const goals = [];
        for (const line of text.split('\n')) {
            const fields = line.replace(/\r$/, '').split(/[=,]/).map((field) => field.trim());
            if (fields[0].startsWith('#') || !kGoalKeys.includes(fields[0])) {
                continue;
            }
            const values = fields.slice(1).filter((field) => !/^(robot\b|any$)/.test(field)).map(Number);
            const areas = [];
            if (fields[0] === 'reach' || fields[0] === 'visit') {
                for (let i = 0; i + 2 < values.length; i += 3) {
                    areas.push({x: values[i], y: values[i + 1], radius: values[i + 2]});
                }
            }
            goals.push({key: fields[0], areas});
        }
        return goals;
    }

    // Per robot, in the order robots appeared: its poses frame by frame ({frame, x, y}), the
    // starts of its runs of wall contacts and of robot contacts ({frame, x, y}).
    function robotTracks(record) {
        const tracks = new Map();
        record.frames.forEach((frame, index) => {
            for (const robot of frame.robots) {
                let track = tracks.get(robot.id);
                if (!track) {
                    track = {id: robot.id, colour: kPathColours[tracks.size % kPathColours.length],
                             poses: [], walls: [], robots: [], touchingWall: false,
                             touchingRobot: false};
                    tracks.set(robot.id, track);
                }
                track.poses.push({frame: index, x: robot.x, y: robot.y});
                const wall = (robot.flags & kWallContact) !== 0;
                const other = (robot.flags & kRobotContact) !== 0;
                if (wall && !track.touchingWall) {
                    track.walls.push({frame: index, x: robot.x, y: robot.y});
                }
                if (other && !track.touchingRobot) {
                    track.robots.push({frame: index, x: robot.x, y: robot.y});
                }
                track.touchingWall = wall;
                track.touchingRobot = other;
            }
        });
        return [...tracks.values()];
    }

    function element(tag, attributes = {}, text = '') {
        const made = document.createElement(tag);
        for (const [name, value] of Object.entries(attributes)) {
            made.setAttribute(name, value);
        }
        if (text) {
            made.textContent = text;
        }
        return made;
    }

    function speedText(speed) {
        return speed >= 1 ? `×${speed}` : `×1/${Math.round(1 / speed)}`;
    }

    // A replay inside `container`: the canvas and its controls. `options.goals` are the goal
    // areas to outline ({key, met, areas: [{x, y, radius}]}; green when met, red when not,
    // blue when `met` is not known); `options.title` a line above. The element carries the
    // state for scripts and tests: data-frame (the frame shown, from 0), data-frames,
    // data-areas (the goal areas drawn), data-state ("paused", "playing" or "ended").
    class Viewer {
        constructor(container, record, options = {}) {
            if (record.frames.length === 0) {
                throw new Error('the record holds no frame');
            }
            this.container = container;
            this.record = record;
            this.goals = options.goals || [];
            this.shapes = readShapes(record.trackText);
            this.outlines = {};
            for (const [type, text] of Object.entries(record.robotFiles)) {
                this.outlines[type] = readShapes(text);
            }
            this.tracks = robotTracks(record);
            this.collected = [];
            this.signals = [];
            record.frames.forEach((frame, index) => {
                for (const happening of frame.happenings) {
                    (happening.kind === 'collected' ? this.collected : this.signals)
                        .push({frame: index, seconds: frame.seconds, ...happening});
                }
            });
            this.frame = 0;
            this.time = record.frames[0].seconds;
            this.speed = 1;
            this.playing = false;
            this.lastTick = null;
            this.build(options.title || '');
            this.fitView();
            this.show(0);
        }

        build(title) {
            const root = element('div', {class: 'orvex-replay', tabindex: '0'});
            if (title) {
                root.append(element('div', {class: 'orvex-replay-title'}, title));
            }
            this.canvas = element('canvas', {width: '640', height: '480'});
            const bar = element('div', {class: 'orvex-replay-controls'});
            const button = (label, name, action) => {
                const made = element('button', {type: 'button', 'data-action': name, title: name}, label);
                made.addEventListener('click', action);
                bar.append(made);
                return made;
            };
            button('|◀', 'start', () => this.seek(0));
            button('◀', 'back', () => this.step(-1));
            this.playButton = button('▶', 'play', () => (this.playing ? this.pause() : this.play()));
            button('▶|', 'forward', () => this.step(1));
            this.slider = element('input', {type: 'range', min: '0', max: String(this.record.frames.length - 1),
                                            value: '0', 'aria-label': 'Frame'});
            this.slider.addEventListener('input', () => this.seek(Number(this.slider.value)));
            bar.append(this.slider);
            this.speedSelect = element('select', {'aria-label': 'Speed'});
            for (const speed of kSpeeds) {
                this.speedSelect.append(new Option(speedText(speed), String(speed), false, speed === 1));
            }
            this.speedSelect.addEventListener('change', () => this.setSpeed(Number(this.speedSelect.value)));
            bar.append(this.speedSelect);
            this.status = element('div', {class: 'orvex-replay-status'});
            root.append(this.canvas, bar, this.status);
            root.addEventListener('keydown', (event) => this.key(event));
            this.root = root;
            this.container.replaceChildren(root);
            this.container.dataset.frames = String(this.record.frames.length);
            this.container.dataset.areas = String(this.goals.reduce((n, goal) => n + (goal.areas || []).length, 0));
        }

        // Space plays and pauses, + and - double and halve the speed, Left and Right step,
        // Home and End go to the first and the last frame.
        key(event) {
            const actions = {
                ' ': () => (this.playing ? this.pause() : this.play()),
                '+': () => this.setSpeed(this.speed * 2),
                '-': () => this.setSpeed(this.speed / 2),
                ArrowLeft: () => this.step(-1),
                ArrowRight: () => this.step(1),
                Home: () => this.seek(0),
                End: () => this.seek(this.record.frames.length - 1),
            };
            const action = actions[event.key];
            if (action && event.target.tagName !== 'SELECT' && event.target.tagName !== 'INPUT') {
                event.preventDefault();
                action();
            }
        }

        play() {
            if (this.frame === this.record.frames.length - 1) {
                this.show(0);  // played to the end: from the start again
            }
            this.playing = true;
            this.lastTick = null;
            this.update();
            const tick = (now) => {
                if (!this.playing) {
                    return;
                }
                if (this.lastTick !== null) {
                    this.advance((now - this.lastTick) / 1000);
                }
                this.lastTick = now;
                if (this.playing) {
                    requestAnimationFrame(tick);
                }
            };
            requestAnimationFrame(tick);
        }

        pause() {
            this.playing = false;
            this.update();
        }

        // Lets `wallSeconds` of real time pass at the speed and shows the frame whose time
        // has been reached; stops at the last frame.
        advance(wallSeconds) {
            const frames = this.record.frames;
            this.time = Math.min(this.time + wallSeconds * this.speed, frames[frames.length - 1].seconds);
            let frame = this.frame;
            while (frame + 1 < frames.length && frames[frame + 1].seconds <= this.time) {
                ++frame;
            }
            if (frame === frames.length - 1) {
                this.playing = false;
            }
            this.show(frame, this.time);
        }

        // Shows frame `index` (clamped), paused.
        seek(index) {
            this.playing = false;
            this.show(index);
        }

        // One frame back (-1) or forth (1), paused.
        step(by) {
            this.seek(this.frame + by);
        }

        setSpeed(speed) {
            this.speed = Math.min(64, Math.max(1 / 16, speed));
            this.speedSelect.value = String(this.speed);
            this.update();
        }

        show(index, time = null) {
            const frames = this.record.frames;
            this.frame = Math.max(0, Math.min(frames.length - 1, Math.round(index)));
            this.time = time === null ? frames[this.frame].seconds : time;
            this.draw();
            this.update();
        }

        update() {
            const frames = this.record.frames;
            const ended = this.frame === frames.length - 1 && !this.playing;
            const state = this.playing ? 'playing' : ended ? 'ended' : 'paused';
            this.container.dataset.frame = String(this.frame);
            this.container.dataset.state = state;
            this.playButton.textContent = this.playing ? '⏸' : '▶';
            this.playButton.title = this.playing ? 'pause' : 'play';
            this.slider.value = String(this.frame);
            const end = ended && this.record.endReason ? ` (${this.record.endReason})` : '';
            this.status.textContent = `t = ${this.time.toFixed(2)} s   frame ${this.frame + 1}/${frames.length}   ` +
                `speed ${speedText(this.speed)}   ${state}${end}`;
        }

        // The view: the track, the goal areas and the paths, with a margin.
        fitView() {
            let minX = Infinity;
            let minY = Infinity;
            let maxX = -Infinity;
            let maxY = -Infinity;
            const include = (x, y) => {
                if (Number.isFinite(x) && Number.isFinite(y) && Math.abs(x) < 1e5 && Math.abs(y) < 1e5) {
                    minX = Math.min(minX, x);
                    maxX = Math.max(maxX, x);
                    minY = Math.min(minY, y);
                    maxY = Math.max(maxY, y);
                }
            };
            for (const [x1, y1, x2, y2] of [...this.shapes.walls, ...this.shapes.floorLines]) {
                include(x1, y1);
                include(x2, y2);
            }
            for (const [x, y, r] of [...this.shapes.circles, ...this.shapes.lights]) {
                include(x - r, y - r);
                include(x + r, y + r);
            }
            for (const goal of this.goals) {
                for (const area of goal.areas || []) {
                    include(area.x - area.radius, area.y - area.radius);
                    include(area.x + area.radius, area.y + area.radius);
                }
            }
            for (const track of this.tracks) {
                for (const pose of track.poses) {
                    include(pose.x, pose.y);
                }
            }
            if (minX > maxX) {
                [minX, minY, maxX, maxY] = [-2.4, -1.9, 2.4, 1.9];
            }
            const spanX = Math.max(maxX - minX, 0.5) * 1.08;
            const spanY = Math.max(maxY - minY, 0.5) * 1.08;
            this.scale = Math.min(this.canvas.width / spanX, this.canvas.height / spanY);
            this.centreX = (minX + maxX) / 2;
            this.centreY = (minY + maxY) / 2;
        }

        // Canvas pixel of a world point.
        px(x, y) {
            return [this.canvas.width / 2 + (x - this.centreX) * this.scale,
                    this.canvas.height / 2 - (y - this.centreY) * this.scale];
        }

        line(g, x1, y1, x2, y2) {
            g.beginPath();
            g.moveTo(...this.px(x1, y1));
            g.lineTo(...this.px(x2, y2));
            g.stroke();
        }

        ring(g, x, y, radius) {
            g.beginPath();
            g.arc(...this.px(x, y), Math.max(radius * this.scale, 0.5), 0, 2 * Math.PI);
            g.stroke();
        }

        cross(g, x, y, half) {
            const [c, r] = this.px(x, y);
            g.beginPath();
            g.moveTo(c - half, r - half);
            g.lineTo(c + half, r + half);
            g.moveTo(c - half, r + half);
            g.lineTo(c + half, r - half);
            g.stroke();
        }

        // A triangle of a track or an outline: base centre (x, y), pointing along `heading`.
        triangle(g, [x, y, width, length], heading) {
            const a = (heading * Math.PI) / 180;
            const half = width / 2;
            const corners = [[x + half * Math.cos(a + Math.PI / 2), y + half * Math.sin(a + Math.PI / 2)],
                             [x + half * Math.cos(a - Math.PI / 2), y + half * Math.sin(a - Math.PI / 2)],
                             [x + length * Math.cos(a), y + length * Math.sin(a)]];
            g.beginPath();
            g.moveTo(...this.px(...corners[2]));
            for (const corner of corners) {
                g.lineTo(...this.px(...corner));
            }
            g.stroke();
        }

        draw() {
            const g = this.canvas.getContext('2d');
            const frame = this.record.frames[this.frame];
            g.fillStyle = '#000';
            g.fillRect(0, 0, this.canvas.width, this.canvas.height);
            g.lineWidth = 1;

            // Lights, then the track as the window draws it.
            for (const [x, y, radius] of this.shapes.lights) {
                const [c, r] = this.px(x, y);
                const glow = g.createRadialGradient(c, r, 0, c, r, Math.max(radius * this.scale, 1));
                glow.addColorStop(0, 'rgba(128,128,128,1)');
                glow.addColorStop(1, 'rgba(0,0,0,0)');
                g.fillStyle = glow;
                g.fillRect(c - radius * this.scale, r - radius * this.scale, 2 * radius * this.scale,
                           2 * radius * this.scale);
            }
            g.strokeStyle = '#fff';
            for (const wall of this.shapes.walls) {
                this.line(g, ...wall);
            }
            for (const [x, y, radius] of this.shapes.circles) {
                this.ring(g, x, y, radius);
            }
            for (const triangle of this.shapes.triangles) {
                this.triangle(g, triangle, 0);
            }
            g.strokeStyle = '#0f0';
            for (const floorLine of this.shapes.floorLines) {
                this.line(g, ...floorLine);
            }

            // The items alive in this frame.
            this.record.entities.forEach((entity, index) => {
                if (frame.alive[index]) {
                    g.fillStyle = entity.value > 0 ? '#0f0' : entity.value < 0 ? '#f00' : '#fff';
                    const [c, r] = this.px(entity.x, entity.y + 0.1);
                    g.fillRect(c, r, 0.1 * this.scale, 0.1 * this.scale);
                }
            });

            // Goal areas: green when met, red when not, blue when not known; visit areas
            // numbered in order.
            g.lineWidth = 2;
            g.font = '12px monospace';
            for (const goal of this.goals) {
                const colour = goal.met === undefined ? '#6ea8ff' : goal.met ? '#33e64d' : '#ff4040';
                g.strokeStyle = colour;
                g.fillStyle = colour;
                (goal.areas || []).forEach((area, i) => {
                    this.ring(g, area.x, area.y, area.radius);
                    const [c, r] = this.px(area.x - area.radius, area.y + area.radius);
                    g.fillText(goal.areas.length > 1 ? String(i + 1) : goal.key, c, r - 4);
                });
            }

            // Each path: the whole of it faint, the part up to this frame in full.
            for (const track of this.tracks) {
                g.strokeStyle = track.colour;
                for (const [alpha, upTo] of [[0.3, Infinity], [1, this.frame]]) {
                    g.globalAlpha = alpha;
                    g.lineWidth = alpha < 1 ? 1 : 2;
                    g.beginPath();
                    let started = false;
                    for (const pose of track.poses) {
                        if (pose.frame > upTo) {
                            break;
                        }
                        const [c, r] = this.px(pose.x, pose.y);
                        if (started) {
                            g.lineTo(c, r);
                        } else {
                            g.moveTo(c, r);
                            started = true;
                        }
                    }
                    g.stroke();
                }
                g.globalAlpha = 1;
            }

            // What happened up to this frame: items collected (yellow rings), wall contacts
            // (red crosses), robot contacts (magenta crosses), signals of the last half second.
            g.lineWidth = 2;
            g.strokeStyle = '#ffd91a';
            for (const item of this.collected) {
                if (item.frame <= this.frame) {
                    this.ring(g, item.x + 0.05, item.y + 0.05, 0.11);
                }
            }
            for (const track of this.tracks) {
                g.strokeStyle = '#ff2626';
                for (const contact of track.walls) {
                    if (contact.frame <= this.frame) {
                        this.cross(g, contact.x, contact.y, 6);
                    }
                }
                g.strokeStyle = '#ff33ff';
                for (const contact of track.robots) {
                    if (contact.frame <= this.frame) {
                        this.cross(g, contact.x, contact.y, 4);
                    }
                }
            }
            g.lineWidth = 1;
            for (const signal of this.signals) {
                const age = frame.seconds - signal.seconds;
                if (signal.frame <= this.frame && age <= kPulseSeconds) {
                    g.strokeStyle = '#ffd91a';
                    this.ring(g, signal.x, signal.y, 0.01 + (Math.abs(signal.reach) - 0.01) *
                              Math.min(1, age / kPulseSeconds));
                }
            }

            // The robots where this frame has them: their outline (a disc of the collision
            // radius when their type has none), a heading stroke and their id; red while they
            // touch a wall.
            for (const robot of frame.robots) {
                const track = this.tracks.find((t) => t.id === robot.id);
                g.strokeStyle = (robot.flags & kWallContact) !== 0 ? '#ff2626' : '#fff';
                g.lineWidth = 1.5;
                const outline = this.outlines[this.record.robotTypes[robot.id]];
                const drawn = outline && (outline.walls.length + outline.circles.length + outline.triangles.length > 0);
                if (drawn) {
                    for (const [x1, y1, x2, y2] of [...outline.walls, ...outline.floorLines]) {
                        this.line(g, robot.x + x1, robot.y + y1, robot.x + x2, robot.y + y2);
                    }
                    for (const [x, y, radius] of outline.circles) {
                        this.ring(g, robot.x + x, robot.y + y, radius);
                    }
                    for (const [x, y, width, length] of outline.triangles) {
                        this.triangle(g, [robot.x + x, robot.y + y, width, length], robot.heading);
                    }
                } else {
                    this.ring(g, robot.x, robot.y, kRobotRadius);
                }
                const a = (robot.heading * Math.PI) / 180;
                g.strokeStyle = track ? track.colour : '#fff';
                this.line(g, robot.x, robot.y, robot.x + 0.2 * Math.cos(a), robot.y + 0.2 * Math.sin(a));
                g.fillStyle = track ? track.colour : '#fff';
                const [c, r] = this.px(robot.x, robot.y);
                g.fillText(`robot ${robot.id}`, c + 10, r - 8);
            }
        }
    }

    global.OrvexReplay = {parseRecord, readShapes, readGoals, Viewer};
})(typeof window !== 'undefined' ? window : globalThis);
