// The in-page network behind wire/SocketLayerWeb.cpp: byte streams between the WebAssembly
// programs of one page. The simulator listens on the page's main thread; interpreters run in
// Web Workers and connect to it. Each realm (the page, each worker) holds one `orvexNet` with
// its own socket table; the two ends of a connection talk by messages {orvexNet: KIND, to}
// (`to` names the receiving end) over a link: a worker's postMessage, or a direct call when both ends share the realm.
//
// Like a TCP socket, every end has a receive buffer and a send buffer (64 KiB unless
// limitBuffers says otherwise). A sender may have at most its own send buffer plus the peer's
// receive buffer in flight (sent, not yet read by the peer's program); what does not fit waits
// for room (in a worker, which can sleep) or is not taken (on the page's thread, which cannot),
// so a peer that stops reading makes the sender's bounded sends fail, as it does over TCP.
//
// Included into each program's JavaScript with --pre-js; the first copy in a realm wins.
(function () {
    'use strict';
    if (globalThis.orvexNet) {
        return;
    }
    const kDefaultBuffer = 64 * 1024;
    const kBacklog = 5;
    const kConnectWaitMs = 10000;
    const isWorker = typeof WorkerGlobalScope !== 'undefined' && self instanceof WorkerGlobalScope;
    const realmTag = Math.random().toString(36).slice(2, 10);

    const sockets = new Map();  // fd -> socket record
    const ends = new Map();     // end id -> fd of this realm's end of a connection
    const waiters = new Set();  // {ready, resolve} of sleeping calls
    let nextFd = 3;
    let nextConn = 1;
    // The link to the page's main thread (in a worker); null on the page.
    let upLink = isWorker ? (message) => self.postMessage(message) : null;

    function newStream() {
        return {kind: 'stream', id: null, peer: null, link: null, connected: false, refused: false,
                rx: [], rxBytes: 0, rxCap: kDefaultBuffer, txCap: kDefaultBuffer, inflight: 0,
                peerCap: kDefaultBuffer, peerGone: false};
    }

    // Wakes every sleeping call whose condition now holds.
    function wake() {
        for (const waiter of [...waiters]) {
            if (waiter.ready()) {
                waiters.delete(waiter);
                waiter.resolve(true);
            }
        }
    }

    // A promise of true once `ready()` holds, or of false after `timeoutMs` (negative: none).
    function until(ready, timeoutMs) {
        if (ready()) {
            return Promise.resolve(true);
        }
        if (timeoutMs === 0) {
            return Promise.resolve(false);
        }
        return new Promise((resolve) => {
            const waiter = {ready, resolve};
            if (timeoutMs > 0) {
                waiter.timer = setTimeout(() => {
                    waiters.delete(waiter);
                    resolve(ready());
                }, timeoutMs);
                waiter.resolve = (value) => {
                    clearTimeout(waiter.timer);
                    resolve(value);
                };
            }
            waiters.add(waiter);
        });
    }

    function streamOf(fd) {
        const s = sockets.get(fd);
        return s && s.kind === 'stream' ? s : null;
    }

    function listenerOn(port) {
        // (No destructuring in these loops: Emscripten's minifier mangles it.)
        for (const fd of sockets.keys()) {
            const s = sockets.get(fd);
            if (s.kind === 'listen' && s.port === port) {
                return fd;
            }
        }
        return -1;
    }

    // The peer of end `id` left: what it sent stays readable, nothing more arrives or leaves.
    function peerLeft(id) {
        const s = streamOf(ends.get(id));
        if (s) {
            s.peerGone = true;
        }
    }

    // Sends a message of `kind` from stream `s` to its peer.
    function tell(s, kind, fields) {
        s.link(Object.assign({orvexNet: kind, to: s.peer}, fields));
    }

    // Handles one message from the other end of a connection; `link` answers it.
    function handle(message, link) {
        const s = streamOf(ends.get(message.to));
        switch (message.orvexNet) {
            case 'connect': {
                const fd = listenerOn(message.port);
                const listener = sockets.get(fd);
                if (!listener || listener.backlog.length >= kBacklog) {
                    link({orvexNet: 'refused', to: message.from});
                    break;
                }
                const end = newStream();
                Object.assign(end, {id: `${message.from}~`, peer: message.from, link,
                                    connected: true, peerCap: message.cap});
                const endFd = nextFd++;
                sockets.set(endFd, end);
                ends.set(end.id, endFd);
                listener.backlog.push(endFd);
                tell(end, 'accepted', {from: end.id, cap: end.rxCap});
                break;
            }
            case 'accepted':
                if (s) {
                    s.connected = true;
                    s.peerCap = message.cap;
                }
                break;
            case 'refused':
                if (s) {
                    s.refused = true;
                }
                break;
            case 'data':
                if (s && !s.peerGone) {
                    s.rx.push(message.bytes);
                    s.rxBytes += message.bytes.length;
                }
                break;
            case 'read':
                if (s) {
                    s.inflight -= message.n;
                }
                break;
            case 'cap':
                if (s) {
                    s.peerCap = message.cap;
                }
                break;
            case 'close':
                peerLeft(message.to);
                break;
        }
        wake();
    }

    function sendRoom(s) {
        return Math.max(0, s.txCap + s.peerCap - s.inflight);
    }

    function readable(fd) {
        const s = sockets.get(fd);
        if (!s) {
            return true;  // as poll reports a descriptor that is not open
        }
        if (s.kind === 'listen') {
            return s.backlog.length > 0;
        }
        return s.rxBytes > 0 || s.peerGone || s.refused;
    }

    function writable(fd) {
        const s = streamOf(fd);
        return !s || s.peerGone || (s.connected && sendRoom(s) > 0);
    }

    // Hands what fits of `bytes` to the peer; the number of bytes taken.
    function sendNow(s, bytes) {
        if (!s.connected || s.peerGone) {
            return 0;
        }
        const n = Math.min(sendRoom(s), bytes.length);
        if (n > 0) {
            s.inflight += n;
            tell(s, 'data', {bytes: bytes.slice(0, n)});
        }
        return n;
    }

    function closeEnd(fd) {
        const s = sockets.get(fd);
        sockets.delete(fd);
        if (!s) {
            return;
        }
        if (s.kind === 'listen') {
            for (const pending of s.backlog) {
                closeEnd(pending);
            }
            return;
        }
        if (s.id !== null) {
            ends.delete(s.id);
            if (s.peer !== null && !s.peerGone) {
                tell(s, 'close', {});
            }
        }
    }

    globalThis.orvexNet = {
        defaultBuffer: kDefaultBuffer,
        // True in a realm whose calls may sleep (a worker); the page's thread never waits.
        canSleep: isWorker,

        open() {
            const fd = nextFd++;
            sockets.set(fd, newStream());
            return fd;
        },
        close: closeEnd,
        // Listens on `port` (0: the first free port from 50011). The port, or -1 when taken.
        listen(fd, port) {
            const s = streamOf(fd);
            if (!s || (port !== 0 && listenerOn(port) >= 0)) {
                return -1;
            }
            if (port === 0) {
                for (port = 50011; listenerOn(port) >= 0; ++port) {
                }
            }
            sockets.set(fd, {kind: 'listen', port, backlog: []});
            return port;
        },
        localPort(fd) {
            const s = sockets.get(fd);
            return s && s.kind === 'listen' ? s.port : -1;
        },
        accept(fd) {
            const s = sockets.get(fd);
            return s && s.kind === 'listen' && s.backlog.length > 0 ? s.backlog.shift() : -1;
        },
        // Starts connecting `fd` to `port`: to a listener of this realm, else through the link
        // to the page. Then `connected(fd)` says how it went (null while it is not known).
        startConnect(fd, port) {
            const s = streamOf(fd);
            if (!s || s.id !== null) {
                return false;
            }
            s.id = `${realmTag}.${nextConn++}`;
            s.peer = `${s.id}~`;  // the id the accepting end takes
            ends.set(s.id, fd);
            if (listenerOn(port) >= 0 || !upLink) {
                // Both ends in this realm: messages are handled at once.
                const local = (message) => handle(message, local);
                s.link = local;
            } else {
                s.link = upLink;
            }
            s.link({orvexNet: 'connect', from: s.id, port, cap: s.rxCap});
            return true;
        },
        connected(fd) {
            const s = streamOf(fd);
            if (!s || s.refused) {
                return false;
            }
            return s.connected ? true : null;
        },
        connectWaitMs: kConnectWaitMs,
        // Up to `capacity` received bytes (the peer is told they were read); an empty array at
        // the end of the stream; null when nothing is there yet.
        receive(fd, capacity) {
            const s = streamOf(fd);
            if (!s) {
                return null;
            }
            if (s.rxBytes === 0) {
                return s.peerGone ? new Uint8Array(0) : null;
            }
            const out = new Uint8Array(Math.min(capacity, s.rxBytes));
            let filled = 0;
            while (filled < out.length) {
                const chunk = s.rx[0];
                const n = Math.min(chunk.length, out.length - filled);
                out.set(chunk.subarray(0, n), filled);
                filled += n;
                if (n === chunk.length) {
                    s.rx.shift();
                } else {
                    s.rx[0] = chunk.subarray(n);
                }
            }
            s.rxBytes -= filled;
            if (!s.peerGone) {
                tell(s, 'read', {n: filled});
            }
            return out;
        },
        // Hands what fits of `bytes` to the peer at once; the count taken.
        sendNow(fd, bytes) {
            const s = streamOf(fd);
            return s ? sendNow(s, bytes) : 0;
        },
        limitBuffers(fd, bytes) {
            const s = streamOf(fd);
            if (!s) {
                return;
            }
            s.rxCap = s.txCap = bytes;
            if (s.link && s.connected && !s.peerGone) {
                tell(s, 'cap', {cap: bytes});
            }
        },
        readable,
        writable,
        until,
        handle,

        // The page's side of a worker: its connections travel over the worker's messages.
        // Returns the function to call once the worker has been terminated: its connections
        // end as if its programs had closed them.
        attachWorker(worker) {
            const link = (message) => worker.postMessage(message);
            const onMessage = (event) => {
                if (event.data && event.data.orvexNet) {
                    handle(event.data, link);
                }
            };
            worker.addEventListener('message', onMessage);
            return () => {
                worker.removeEventListener('message', onMessage);
                for (const id of ends.keys()) {
                    if (sockets.get(ends.get(id)).link === link) {
                        peerLeft(id);
                    }
                }
                wake();
            };
        },
        // The worker's side: messages of the page for this realm's network.
        takeMessage(data) {
            if (data && data.orvexNet) {
                handle(data, upLink);
                return true;
            }
            return false;
        },
        // Counts of what the network holds, for tests.
        stats() {
            return {sockets: sockets.size, connections: ends.size, waiting: waiters.size};
        },
    };
})();
