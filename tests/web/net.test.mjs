// The in-page network of wire/SocketLayerWeb.js on its own, under Node: a "page" realm and a
// "worker" realm, each a fresh context with its own orvexNet, joined by a fake Worker whose
// messages are cloned and delivered later, as the browser does.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import {fileURLToPath} from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const source = fs.readFileSync(path.join(here, '../../wire/SocketLayerWeb.js'), 'utf8');

function realm(extra) {
    const context = vm.createContext({setTimeout, clearTimeout, performance, ...extra});
    vm.runInContext(source, context);
    return context.orvexNet;
}

// The page's network, a worker's network and the fake Worker between them.
function pageAndWorker() {
    const listeners = [];
    class WorkerGlobalScope {}
    const self = new WorkerGlobalScope();
    const deliver = (fn, data) => setImmediate(() => fn(structuredClone(data)));
    self.postMessage = (data) => listeners.forEach((fn) => deliver((d) => fn({data: d}), data));
    const page = realm({});
    const worker = realm({WorkerGlobalScope, self});
    const fakeWorker = {
        postMessage: (data) => deliver((d) => worker.takeMessage(d), data),
        addEventListener: (type, fn) => listeners.push(fn),
        removeEventListener: (type, fn) => listeners.splice(listeners.indexOf(fn), 1),
    };
    const detach = page.attachWorker(fakeWorker);
    return {page, worker, detach};
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 20));

// A listener on `port` in the page and a worker's socket connected to it; the accepted end.
async function connected(page, worker, port = 50010) {
    const listener = page.open();
    assert.equal(page.listen(listener, port), port);
    const client = worker.open();
    assert.ok(worker.startConnect(client, port));
    assert.equal(worker.connected(client), null, 'connecting takes a message to the page');
    assert.ok(await worker.until(() => worker.connected(client) !== null, 1000));
    assert.equal(worker.connected(client), true);
    const server = page.accept(listener);
    assert.ok(server > 0);
    return {listener, client, server};
}

test('bytes cross between the realms in order, and the end of the stream follows them', async () => {
    const {page, worker} = pageAndWorker();
    const {client, server} = await connected(page, worker);
    assert.equal(worker.sendNow(client, new Uint8Array([1, 2, 3])), 3);
    assert.equal(worker.sendNow(client, new Uint8Array([4, 5])), 2);
    assert.equal(page.receive(server, 10), null, 'nothing before the messages arrive');
    await settle();
    assert.ok(page.readable(server));
    assert.deepEqual([...page.receive(server, 4)], [1, 2, 3, 4]);
    worker.close(client);
    await settle();
    assert.deepEqual([...page.receive(server, 4)], [5], 'what was sent stays readable');
    assert.deepEqual([...page.receive(server, 4)], [], 'then the end of the stream');
    assert.equal(page.sendNow(server, new Uint8Array([9])), 0, 'nothing goes to a closed peer');
});

test('a sender has at most its send buffer and the peer\'s receive buffer in flight', async () => {
    const {page, worker} = pageAndWorker();
    const {client, server} = await connected(page, worker);
    page.limitBuffers(server, 4096);  // as the server does for each client
    worker.limitBuffers(client, 100);
    await settle();
    const block = new Uint8Array(1000);
    let sent = 0;
    for (let i = 0; i < 10; ++i) {
        sent += page.sendNow(server, block);
    }
    assert.equal(sent, 4096 + 100, 'a reader that does not read stops the sender');
    assert.equal(page.writable(server), false);
    await settle();
    assert.equal(worker.receive(client, 1000).length, 1000);
    await settle();
    assert.equal(page.writable(server), true, 'what was read makes room again');
    assert.equal(page.sendNow(server, block), 1000);
});

test('a worker\'s sleeping wait wakes when bytes arrive, and times out when none do', async () => {
    const {page, worker} = pageAndWorker();
    const {client, server} = await connected(page, worker);
    const started = performance.now();
    assert.equal(await worker.until(() => worker.readable(client), 30), false);
    assert.ok(performance.now() - started >= 25);
    const woken = worker.until(() => worker.readable(client), 5000);
    page.sendNow(server, new Uint8Array([7]));
    assert.equal(await woken, true);
    assert.equal(worker.stats().waiting, 0);
});

test('connecting: refused without a listener, and past the backlog of five', async () => {
    const {page, worker} = pageAndWorker();
    const lone = worker.open();
    worker.startConnect(lone, 50010);
    await worker.until(() => worker.connected(lone) !== null, 1000);
    assert.equal(worker.connected(lone), false, 'nothing listens');

    const listener = page.open();
    page.listen(listener, 50010);
    assert.equal(page.listen(page.open(), 50010), -1, 'the port is taken');
    const clients = Array.from({length: 6}, () => worker.open());
    clients.forEach((fd) => worker.startConnect(fd, 50010));
    await settle();
    assert.deepEqual(clients.map((fd) => worker.connected(fd)), [true, true, true, true, true, false]);
});

test('a terminated worker\'s connections end for the page', async () => {
    const {page, worker, detach} = pageAndWorker();
    const {server} = await connected(page, worker);
    assert.equal(page.readable(server), false);
    detach();
    assert.ok(page.readable(server));
    assert.deepEqual([...page.receive(server, 8)], []);
});

test('both ends in one realm talk at once', () => {
    const net = realm({});
    const listener = net.open();
    net.listen(listener, 0);
    const port = net.localPort(listener);
    assert.ok(port > 50010);
    const client = net.open();
    net.startConnect(client, port);
    assert.equal(net.connected(client), true);
    const server = net.accept(listener);
    net.sendNow(client, new Uint8Array([42]));
    assert.deepEqual([...net.receive(server, 8)], [42]);
});
