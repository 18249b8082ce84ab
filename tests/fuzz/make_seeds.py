#!/usr/bin/env python3
"""Writes the seed inputs of the server, client, record, exercise and report fuzz targets
into corpus/.

The seeds are committed; run this again only after changing it. Each seed is a realistic
conversation in the input layout its target reads (see ServerTarget.cpp, ClientTarget.cpp),
so the fuzzer starts from messages that get past the framing and the handlers' checks.
"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
TAIL = 2


def i32(v):
    return struct.pack(">i", v)


def f32(v):
    return struct.pack("<f", v)


def b8(v):
    return bytes([v & 0xFF])


def text(s):
    data = s.encode()
    return data[::-1] + bytes([len(data)])


def message(kind, *fields, tail=TAIL):
    body = b"".join(fields) + bytes([tail])
    return bytes([kind]) + struct.pack(">I", 5 + len(body)) + body


KEEP_ALIVE = bytes([0, 0, 0, 0, 6, 0])


# ---- server target: records of [control][length][bytes] ------------------------------

def record(chunk, slot=0, frames=1, step=False):
    assert len(chunk) < 256
    control = slot | (frames << 1) | (8 if step else 0)
    return bytes([control, len(chunk)]) + chunk


def records(chunks, slot=0, frames=1, step=False):
    return b"".join(record(c, slot, frames, step) for c in chunks)


def server_seeds():
    robot = 0
    requests = {
        "create": [message(1, b8(0)), message(1, b8(1)), message(1, b8(0xFF))],
        "sensors": [
            message(2, f32(0), f32(1.5), b8(1), i32(robot)),
            message(2, b8(1), f32(90), f32(1), b8(2), i32(robot)),
            message(2, f32(0.1), f32(45), b8(3), i32(robot)),
            message(2, f32(1), i32(3), b8(4), i32(robot)),
            message(2, f32(0.1), f32(0), b8(5), i32(robot)),
            message(2, b8(9), i32(robot)),
            message(11, i32(robot), i32(77)),
            message(12, f32(1), f32(2), i32(1), i32(robot)),
        ],
        "motion": [
            message(10, b8(1), b8(0), i32(robot)),
            message(15, f32(1), f32(0.5), i32(1)),
            message(10, b8(7), b8(3), i32(robot)),
            message(10, b8(0xFF), b8(0), i32(1)),
            message(11, i32(1), i32(5)),
        ],
        "events": [
            message(14, f32(1), f32(0), f32(0), i32(9), f32(-1), b8(4), i32(robot)),
            message(14, f32(0), f32(1), f32(0), i32(8), f32(0.25), b8(2), i32(1)),
            message(21, i32(1), i32(12)),
            message(21, i32(robot), i32(13)),
            message(20, text("abc"), i32(robot)),
            message(13, b8(1), b8(2), i32(2), b8(3), i32(1), i32(robot)),
            message(13, i32(400), i32(robot)),
        ],
        "scanner": [
            message(50, i32(robot)),
            message(54, i32(robot)),
            message(51, i32(robot)),
            message(52, i32(robot)),
            message(53, i32(2), i32(robot)),
            message(52, i32(1)),
            message(99, i32(robot)),
            message(3, b8(1)),
        ],
    }
    seeds = {}
    for name, chunks in requests.items():
        seeds[name] = records(chunks, frames=1, step=True)
    # Everything of one request list in one write, served over the following frames.
    seeds["burst"] = record(b"".join(requests["sensors"][:4]), frames=3) + \
        record(b"", frames=3) + record(b"", frames=3)
    # Two slots interleaved, one of them sending a frame a byte at a time.
    poll = message(11, i32(robot), i32(1))
    seeds["two_slots"] = record(message(1, b8(0)), slot=1) + b"".join(
        record(poll[i:i + 1], slot=0, frames=1) + record(message(54, i32(0)), slot=1, frames=0)
        for i in range(len(poll)))
    # Framing faults: impossible lengths, wrong tails, unknown types, garbage.
    for length in (0, 4, 501, 1025, 0xFFFFFFFF):
        bad = bytes([11]) + struct.pack(">I", length) + i32(robot) + i32(3) + b8(TAIL)
        seeds["length_%x" % length] = record(message(54, i32(0)), slot=1) + record(bad) + \
            record(message(54, i32(0)), slot=1)
    seeds["wrong_tail"] = records([message(54, i32(0), tail=3), message(1, b8(0), tail=0),
                                   message(54, i32(0))])
    seeds["garbage"] = records([bytes((i * 37 + 11) & 0xFF for i in range(200)),
                                message(54, i32(0))], slot=0, frames=2)
    # The library's own control messages from a client: keep-alive, announce, chunk, request.
    seeds["control"] = records([KEEP_ALIVE,
                                message(0, i32(1), i32(2), i32(42), tail=1),
                                message(0, b"abc", i32(42), tail=3),
                                message(0, b"def", i32(42), tail=3),
                                message(0, i32(42), tail=2),
                                message(11, i32(0), i32(4))])
    return seeds


# ---- client target: [count - 1][operation, argument]* then the answer stream ------------

def request_number(k):
    return bytes([0xFE, 0xFE, 0xFE, k])


def sensor_report(k, pairs, track=0, robot=0, pose=(0.5, -0.5, 90.0)):
    fields = b"".join(i32(value) + i32(ident) for ident, value in pairs)
    fields += b8(len(pairs)) + b8(track) + b8(robot)
    fields += f32(pose[0]) + f32(pose[1]) + f32(pose[2])
    return message(11, fields, request_number(k))


def event(x, y, code, last_move, param, creator, bearing, pairs):
    data = f32(x) + f32(y) + i32(code) + i32(last_move) + i32(param) + b8(creator) + i32(bearing)
    data += b"".join(i32(ident) + i32(value) for ident, value in pairs)
    return data + b8(len(pairs))


def event_report(k, events):
    return message(21, b"".join(events), i32(len(events)), request_number(k))


ADD_ROBOT, ADD_SENSOR, POLL_SENSORS, POLL_EVENTS, MOVE, SIGNAL, VALUES, TAKE, DISCONNECT = range(9)


def operations(ops):
    return bytes([len(ops) - 1]) + b"".join(bytes([op, arg]) for op, arg in ops)


def client_seeds():
    seeds = {}
    seeds["session"] = operations([
        (ADD_ROBOT, 0), (ADD_SENSOR, 0x00), (ADD_SENSOR, 0x14), (POLL_SENSORS, 0),
        (VALUES, 0), (MOVE, 1), (SIGNAL, 3), (POLL_EVENTS, 0), (TAKE, 0),
    ]) + message(1, i32(0)) + KEEP_ALIVE + message(2, i32(5)) + message(2, i32(6)) + \
        sensor_report(0, [(5, 42), (6, -1)], track=1) + \
        event_report(1, [event(0.1, 0.2, 7, 1, 0, 0, 45, [(5, 42)]),
                         event(1, 2, -1, 0, 0, 3, 300, [])])
    seeds["late_answers"] = operations([
        (ADD_ROBOT, 1), (POLL_SENSORS, 1), (POLL_EVENTS, 1), (POLL_SENSORS, 1), (TAKE, 1),
    ]) + message(1, i32(3)) + message(11, i32(0), i32(0), i32(0), i32(0), i32(99)) + \
        KEEP_ALIVE + sensor_report(0, []) + message(21, i32(0), i32(12345)) + \
        event_report(1, []) + message(3, b8(1)) + sensor_report(2, [])
    seeds["unknown_sensor"] = operations([
        (ADD_ROBOT, 0), (ADD_SENSOR, 0x10), (POLL_SENSORS, 0), (VALUES, 0),
    ]) + message(1, i32(2)) + message(2, i32(8)) + sensor_report(0, [(8, 3), (9, 4)])
    seeds["broken_answers"] = operations([
        (ADD_ROBOT, 0), (ADD_ROBOT, 1), (POLL_EVENTS, 0), (POLL_SENSORS, 0), (TAKE, 0),
    ]) + message(1, i32(0), tail=5) + message(3, b8(1)) + bytes([1, 0, 0, 0, 5]) + \
        message(1, i32(1)) + message(21, i32(1000), request_number(0)) + \
        message(11, b8(100), request_number(1)) + bytes([21, 0, 0, 4, 1])
    seeds["disconnect"] = operations([
        (ADD_ROBOT, 0), (DISCONNECT, 0), (POLL_SENSORS, 0), (ADD_ROBOT, 0),
    ]) + message(1, i32(0)) + message(1, i32(1))
    return seeds


# ---- record target: a run record (formats/RunRecord.h) ------------------------------

def u(v, n):
    return v.to_bytes(n, "little", signed=False)


def chunk(kind, payload):
    return bytes([kind]) + u(len(payload), 4) + payload


def frame(number, seconds, robots, entities=0, happenings=()):
    out = u(number, 8) + struct.pack("<d", seconds) + bytes([17, 21]) + u(len(robots), 2)
    for rid, x, y, heading, flags in robots:
        out += struct.pack("<i", rid) + struct.pack("<fff", x, y, heading) + bytes([flags])
    out += u(entities, 4) + bytes([0xFF] * ((entities + 7) // 8))
    out += u(len(happenings), 2)
    for kind, rid, code, x, y, reach in happenings:
        out += bytes([kind]) + struct.pack("<ii", rid, code) + struct.pack("<fff", x, y, reach)
    return chunk(6, out)


def run_record(robots_at, end=True):
    out = b"ORVEXREC" + u(1, 2) + u(0, 2)
    out += chunk(1, b"rate=50\nseed=1\ntrack=t.txt\nlockstep=1\n")
    out += chunk(2, b"create = 0, 0\nshape = line, -2, -2, 2, -2\nshape = bold_line, -1, 0, 1, 0\n")
    out += chunk(3, u(0, 4) + b"shape = circle, 0, 0, 0.125\n")
    out += chunk(4, u(0, 4) + u(0, 4))
    out += chunk(4, u(1, 4) + u(0, 4))
    out += chunk(5, u(0, 4) + u(2, 4) + struct.pack("<ffi", 0.5, 0.5, 3) +
                 struct.pack("<ffi", -1, 1, 1))
    for i, (x, y) in enumerate(robots_at):
        out += frame(i + 1, (i + 1) * 0.02,
                     [(0, x, y, 10.0 * i, 12 if i % 2 else 5), (1, -x, y, 0, 0)], 2,
                     [(2, 0, 7, x, y, 1.5), (1, 1, 0, 0.5, 0.5, 0)] if i == 1 else ())
    if end:
        out += chunk(7, b"time limit")
    return out


def record_seeds():
    path = [(0.1 * i, 0.05 * i) for i in range(6)]
    return {
        "run": run_record(path),
        "cut_off": run_record(path, end=False)[:-7],
        "not_a_number": run_record([(0, 0), (float("nan"), 0)]),
        "far": run_record([(3.7e12, -3.7e12), (1e9, 1e9)]),
    }


# ---- exercise target: exercise.txt ----------------------------------------------------

def exercise_seeds():
    return {
        "every_goal": b"seed = 7\ntime = 60\nwall = 20\ntrack = other.txt\n"
                      b"reach = 1.5, 0.5, 0.3\nvisit = 0, 0, 0.1, 1, 1, 0.2, robot 1\n"
                      b"collect = 3, any\nwalls = 0\nline = 0.75, robot 0\nrobots = 2\n"
                      b"meet = 0.4\nsignals = 1, robot 1\n",
        "bom_crlf": b"\xef\xbb\xbf# a comment\r\ntime = 5\r\nrobots = 1\r\n",
        "nul": b"time = 5\nrobots = 1\x00 2\n",
        "mistakes": b"time = 5\ntime = 6\nreach = 1, , 1\nseed = 1e99\n",
    }


# ---- report target: a JSON report of the grader (apps/grader/Report.h) -----------------

def report_seeds():
    result = (b'{"script": "in/a (1).txt", "name": "a", "passed": true, "score": "1/1", '
              b'"simulated_seconds": 12.5, "wall_seconds": 0.25, "end": "disconnect", '
              b'"problem": "", "record": "out/a.rec", "picture": "out/a.png", '
              b'"log": "out/a.log", "check": ["a.txt:2: unknown command \'x\'"], '
              b'"goals": [{"met": true, "goal": "reach (1, 1) within 0.3", "reason": ""}]}')
    failed = (b'{"script": "two\\nlines.txt", "name": "two", "passed": false, '
              b'"problem": "the script never connected", "goals": []}')
    return {
        "report": b'{"report": "orvex grade", "exercise": "square", "shard": "1/2", '
                  b'"results": [' + result + b", " + failed + b"]}\n",
        "nested": b'{"report": "orvex grade", "results": [[[[{"a": [1e999, -0, "\\u00fc"]}]]]]}',
    }


def write(target, seeds):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name + ".bin"), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    write("server", server_seeds())
    write("client", client_seeds())
    write("record", record_seeds())
    write("exercise", exercise_seeds())
    write("report", report_seeds())
