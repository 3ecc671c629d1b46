#!/usr/bin/env node
// Loopback crash-collection backend for tests and the demo.
//
// A TLS server on 127.0.0.1 that speaks HTTP/2 and HTTP/1.1 (ALPN "h2" and
// "http/1.1"). It records every request to a JSON-lines log and answers
// from a per-path script.
//
// Usage:
//   node server.js --dir DIR --cert SERVER_CERT --key SERVER_KEY [--script FILE]
//
// On start the chosen port is written to DIR/port (atomically) and printed
// as "PORT <n>" on standard output. A second listener that offers HTTP/1.1
// alone (no "h2" in ALPN) serves the same script and log; its port is
// written to DIR/port_http1 before DIR/port appears. Requests go to DIR/requests.jsonl, one
// JSON object per line, written before the answer is sent:
//   {"seq", "connection", "method", "path", "httpVersion",
//    "headers": [[name, value], ...] (arrival order, names lower-case for h2),
//    "bodySize", "bodyFile", "body" (base64), "status"}
// Each body is also saved to DIR/bodies/<seq>.bin.
//
// The script maps a request path to a list of steps; the n-th request to a
// path gets step n (the last step repeats). The key "*" serves every path
// without its own entry. Without any entry a path answers 200 with a fresh
// {"guid": ...}. A step is an object:
//   status       HTTP status (default 200)
//   guid         body {"guid": guid}
//   json         body JSON.stringify(json)
//   body         body text as given
//   bodyBytes    body of N bytes 'a'
//   nestDepth    body of N '[' followed by N ']'
//   headers      N extra headers "x-tsr-h<i>: v<i>"
//   headerBytes  one extra header "x-tsr-big" with a value of N bytes
//   delayMs      wait before answering
//   hold         true: never answer (the stream stays open)
//   trickleMs    send the status and headers, then the body one byte per
//                trickleMs (trickleBytes bytes, default 600, announced in
//                content-length); stops when the client goes away
// A 200 step without a body field answers {"guid": <generated>}.
//
// The script comes from --script FILE, is re-read from that file whenever it
// changes (the test fixture rewrites it atomically), and can be replaced by
// POST /__control/script with the script as JSON body. Changing the script
// restarts every path's sequence. Control requests are not recorded.
// GET /__control/requests answers the log so far (JSON array).
//
// The server ends on SIGTERM/SIGINT or when its parent process goes away.

'use strict';

const fs = require('fs');
const http2 = require('http2');
const https = require('https');
const path = require('path');

function parseArgs(argv) {
  const args = {};
  for (let i = 2; i < argv.length; i += 2) {
    const key = argv[i];
    if (!key.startsWith('--') || i + 1 >= argv.length) {
      throw new Error(`bad argument: ${key}`);
    }
    args[key.slice(2)] = argv[i + 1];
  }
  for (const required of ['dir', 'cert', 'key']) {
    if (!args[required]) throw new Error(`missing --${required}`);
  }
  return args;
}

const args = parseArgs(process.argv);
args.dir = path.resolve(args.dir);
const logPath = path.join(args.dir, 'requests.jsonl');
const bodyDir = path.join(args.dir, 'bodies');
fs.mkdirSync(bodyDir, {recursive: true});

let script = {};
let scriptFileText = null;
let positions = new Map();
let requestSeq = 0;
let connectionSeq = 0;
let guidSeq = 0;
const records = [];

function setScript(text) {
  const parsed = text.trim() === '' ? {} : JSON.parse(text);
  if (parsed === null || typeof parsed !== 'object' || Array.isArray(parsed)) {
    throw new Error('script must be a JSON object');
  }
  for (const [key, steps] of Object.entries(parsed)) {
    if (!Array.isArray(steps) || steps.length === 0) {
      throw new Error(`script entry ${key} must be a non-empty array`);
    }
  }
  script = parsed;
  positions = new Map();
}

// Re-reads the script file when its text changed since it was last read, so
// a script set through the control endpoint stays until the file changes.
function refreshScriptFromFile() {
  if (!args.script) return;
  let text;
  try {
    text = fs.readFileSync(args.script, 'utf8');
  } catch (e) {
    return;  // Not written yet: keep the current script.
  }
  if (text === scriptFileText) return;
  scriptFileText = text;
  setScript(text);
}

function nextStep(requestPath) {
  const key = Object.prototype.hasOwnProperty.call(script, requestPath) ? requestPath : '*';
  const steps = script[key];
  if (!steps) return {status: 200};
  const index = positions.get(key) || 0;
  positions.set(key, index + 1);
  return steps[Math.min(index, steps.length - 1)];
}

function makeGuid() {
  guidSeq += 1;
  return `5e55a0c1-0000-4000-8000-${String(guidSeq).padStart(12, '0')}`;
}

function stepBody(step, status) {
  if (step.body !== undefined) return Buffer.from(String(step.body), 'utf8');
  if (step.json !== undefined) return Buffer.from(JSON.stringify(step.json), 'utf8');
  if (step.guid !== undefined) return Buffer.from(JSON.stringify({guid: step.guid}), 'utf8');
  if (step.bodyBytes !== undefined) return Buffer.alloc(step.bodyBytes, 'a');
  if (step.nestDepth !== undefined) {
    return Buffer.from('['.repeat(step.nestDepth) + ']'.repeat(step.nestDepth), 'utf8');
  }
  if (status === 200) return Buffer.from(JSON.stringify({guid: makeGuid()}), 'utf8');
  return Buffer.alloc(0);
}

function stepHeaders(step) {
  const headers = {'content-type': 'application/json'};
  for (let i = 0; i < (step.headers || 0); i++) headers[`x-tsr-h${i}`] = `v${i}`;
  if (step.headerBytes) headers['x-tsr-big'] = 'b'.repeat(step.headerBytes);
  return headers;
}

function rawHeaderPairs(req) {
  const pairs = [];
  for (let i = 0; i + 1 < req.rawHeaders.length; i += 2) {
    pairs.push([req.rawHeaders[i], req.rawHeaders[i + 1]]);
  }
  return pairs;
}

function connectionId(req) {
  // HTTP/2: one id per session; HTTP/1.1: one id per socket.
  const owner = req.httpVersionMajor === 2 ? req.stream.session : req.socket;
  if (owner.tsrConnectionId === undefined) {
    connectionSeq += 1;
    owner.tsrConnectionId = connectionSeq;
  }
  return owner.tsrConnectionId;
}

function record(req, body, status) {
  requestSeq += 1;
  const bodyFile = path.join(bodyDir, `${requestSeq}.bin`);
  fs.writeFileSync(bodyFile, body);
  const entry = {
    seq: requestSeq,
    connection: connectionId(req),
    method: req.method,
    path: req.url,
    httpVersion: req.httpVersion,
    headers: rawHeaderPairs(req),
    bodySize: body.length,
    bodyFile,
    body: body.toString('base64'),
    status,
  };
  records.push(entry);
  fs.appendFileSync(logPath, JSON.stringify(entry) + '\n');
}

function answerControl(req, res, body) {
  if (req.method === 'POST' && req.url === '/__control/script') {
    try {
      setScript(body.toString('utf8'));
    } catch (e) {
      res.writeHead(400, {'content-type': 'text/plain'});
      res.end(String(e.message));
      return;
    }
    res.writeHead(204);
    res.end();
    return;
  }
  if (req.method === 'GET' && req.url === '/__control/requests') {
    res.writeHead(200, {'content-type': 'application/json'});
    res.end(JSON.stringify(records));
    return;
  }
  res.writeHead(404);
  res.end();
}

function answer(req, res, body) {
  if (req.url.startsWith('/__control/')) {
    answerControl(req, res, body);
    return;
  }
  try {
    refreshScriptFromFile();
  } catch (e) {
    process.stderr.write(`bad script: ${e.message}\n`);
  }
  const step = nextStep(req.url);
  const status = step.status === undefined ? 200 : step.status;
  record(req, body, step.hold ? 0 : status);
  if (step.hold) return;  // Leave the stream open; the client has to give up.
  const send = () => {
    if (res.destroyed || res.writableEnded) return;
    if (step.trickleMs) {
      trickle(res, status, step);
      return;
    }
    const payload = stepBody(step, status);
    const headers = stepHeaders(step);
    headers['content-length'] = String(payload.length);
    res.writeHead(status, headers);
    res.end(payload);
  };
  if (step.delayMs) {
    setTimeout(send, step.delayMs);
  } else {
    send();
  }
}

// An answer whose body never quite arrives: one byte at a time.
function trickle(res, status, step) {
  let left = step.trickleBytes || 600;
  const headers = stepHeaders(step);
  headers['content-length'] = String(left);
  res.writeHead(status, headers);
  if (typeof res.flushHeaders === 'function') res.flushHeaders();
  const timer = setInterval(() => {
    if (res.destroyed || res.writableEnded || left === 0) {
      clearInterval(timer);
      if (!res.destroyed && !res.writableEnded) res.end();
      return;
    }
    res.write('a');
    left -= 1;
  }, step.trickleMs);
  res.on('close', () => clearInterval(timer));
}

function onRequest(req, res) {
  const chunks = [];
  req.on('data', (chunk) => chunks.push(chunk));
  req.on('end', () => answer(req, res, Buffer.concat(chunks)));
  req.on('error', () => {});
}

const server = http2.createSecureServer({
  cert: fs.readFileSync(args.cert),
  key: fs.readFileSync(args.key),
  allowHTTP1: true,
  // Room for the many-headers and large-header cases in both directions.
  maxHeaderListPairs: 4096,
  maxSendHeaderBlockLength: 1 << 20,
  settings: {maxHeaderListSize: 1 << 20},
});

server.on('request', onRequest);
server.on('sessionError', () => {});
server.on('tlsClientError', () => {});

const http1Server = https.createServer({
  cert: fs.readFileSync(args.cert),
  key: fs.readFileSync(args.key),
  ALPNProtocols: ['http/1.1'],
}, onRequest);
http1Server.on('tlsClientError', () => {});

if (args.script) {
  try {
    refreshScriptFromFile();
  } catch (e) {
    process.stderr.write(`bad script: ${e.message}\n`);
    process.exit(2);
  }
}

function writePortFile(name, port) {
  const portFile = path.join(args.dir, name);
  fs.writeFileSync(portFile + '.tmp', String(port));
  fs.renameSync(portFile + '.tmp', portFile);
}

http1Server.listen(0, '127.0.0.1', () => {
  writePortFile('port_http1', http1Server.address().port);
  server.listen(0, '127.0.0.1', () => {
    const port = server.address().port;
    writePortFile('port', port);
    process.stdout.write(`PORT ${port}\n`);
  });
});

function stop() {
  process.exit(0);
}
process.on('SIGTERM', stop);
process.on('SIGINT', stop);

// Do not outlive a test program that died without stopping us.
const parentPid = process.ppid;
setInterval(() => {
  if (process.ppid !== parentPid) stop();
}, 500);
