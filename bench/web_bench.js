// The filter as WebAssembly against the native filter: fltSave and fltLoad
// of the 8192 x 8192 benchmark image (bench_filter.cpp's random rows), both
// over the in-memory kernel (host/kernel/memory_kernel.cpp). Not a test:
// nothing passes or fails.
//
//   node bench/web_bench.js [--runs N] [--build build/web]
//        [--native build/bench-release/bin/bench_filter_memory]
//
// The WebAssembly modules are built by
//   cmake --workflow --preset web
//   cmake --build build/web --target bench_filter_web
// and the native benchmark by bench/run.sh, or
//   cmake -S . -B build/bench-release -DCMAKE_BUILD_TYPE=Release \
//     -DXBM_BUILD_TESTS=OFF -DXBM_BUILD_BENCH=ON
//   cmake --build build/bench-release --target bench_filter_memory
// Without the native program only the WebAssembly figures are printed.
//
// Rows of the table:
//   filter   bench_filter_web.cpp: the native benchmark's hosts
//            (bench_hosts.h: a save from a pool of rows, a load whose rows
//            are discarded), the same work as bench_filter_memory's
//            BM_SaveScale and BM_LoadScale at 8192 x 8192
//   page     the page's own calls (host/web/web_api.h): xbmWebSave from
//            the module's 1-bit image, and xbmWebReadFile (fltInfo, then
//            fltLoad into that image) of the text already handed in
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const root = path.resolve(__dirname, '..');
const args = process.argv.slice(2);
function option(name, fallback) {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
}
const runs = Number(option('--runs', '11'));
const build = path.resolve(option('--build', path.join(root, 'build/web')));
const nativePath = path.resolve(option('--native',
  path.join(root, 'build/bench-release/bin/bench_filter_memory')));
const SIDE = 8192;
const ROW_POOL = 64; // bench_filter.cpp's kRowPool

// std::mt19937, for the same rows bench_filter.cpp makes (seed 1, the low
// byte of each number).
function mt19937(seed) {
  const mt = new Uint32Array(624);
  let index = 624;
  mt[0] = seed >>> 0;
  for (let i = 1; i < 624; i++) {
    const prev = mt[i - 1] ^ (mt[i - 1] >>> 30);
    mt[i] = (Math.imul(prev, 1812433253) + i) >>> 0;
  }
  return function next() {
    if (index >= 624) {
      for (let i = 0; i < 624; i++) {
        const y = (mt[i] & 0x80000000) | (mt[(i + 1) % 624] & 0x7fffffff);
        mt[i] = mt[(i + 397) % 624] ^ (y >>> 1) ^ (y & 1 ? 0x9908b0df : 0);
      }
      index = 0;
    }
    let y = mt[index++];
    y ^= y >>> 11;
    y ^= (y << 7) & 0x9d2c5680;
    y ^= (y << 15) & 0xefc60000;
    y ^= y >>> 18;
    return y >>> 0;
  };
}

// The benchmark image as PBM (P4: 1 = black, as the module's rows).
function benchmarkPbm() {
  const rowBytes = SIDE / 8;
  const random = mt19937(1);
  const pool = new Uint8Array(rowBytes * ROW_POOL);
  for (let i = 0; i < pool.length; i++)
    pool[i] = random() & 0xff;
  const header = Buffer.from('P4\n' + SIDE + ' ' + SIDE + '\n');
  const pbm = new Uint8Array(header.length + rowBytes * SIDE);
  pbm.set(header, 0);
  for (let y = 0; y < SIDE; y++) {
    const k = y % ROW_POOL;
    pbm.set(pool.subarray(k * rowBytes, (k + 1) * rowBytes), header.length + y * rowBytes);
  }
  return pbm;
}

// The median and the fastest of some times: on a machine that other work
// shares, the fastest says best what the code itself costs.
function summary(times) {
  const s = [...times].sort((a, b) => a - b);
  const n = s.length;
  return { median: n % 2 ? s[(n - 1) / 2] : (s[n / 2 - 1] + s[n / 2]) / 2, best: s[0] };
}

function nativeFigures() {
  if (!fs.existsSync(nativePath))
    return null;
  const out = execFileSync(nativePath, [
    '--benchmark_filter=Scale/width:8192/height:8192/',
    '--benchmark_repetitions=' + runs, '--benchmark_format=json',
  ], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], maxBuffer: 1 << 24 });
  const times = { load: [], save: [] };
  for (const b of JSON.parse(out).benchmarks) {
    if (b.run_type !== 'iteration')
      continue;
    const ms = b.real_time * { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[b.time_unit];
    times[b.name.startsWith('BM_Load') ? 'load' : 'save'].push(ms);
  }
  return { load: summary(times.load), save: summary(times.save) };
}

function timed(work) {
  const times = [];
  for (let r = 0; r < runs; r++) {
    const t0 = performance.now();
    work();
    times.push(performance.now() - t0);
  }
  return summary(times);
}

function check(ok, what) {
  if (!ok)
    throw new Error(what);
}

// bench_filter_web: the filter alone.
async function filterFigures() {
  const M = await require(path.join(build, 'bench/bench_filter_web.js'))();
  const name = M._malloc(16);
  M.stringToUTF8('bench', name, 16);
  M._benchRows(SIDE);
  // One save first puts the file's memory in place, as the native one does.
  check(M._benchSave(name, SIDE, SIDE) === 1, 'bench_filter_web: save failed');
  const save = timed(() => check(M._benchSave(name, SIDE, SIDE) === 1, 'save failed'));
  const load = timed(() => check(M._benchLoad(name, SIDE, SIDE) === 1, 'load failed'));
  const at = M._benchFileBytes(name);
  return { load, save, text: M.HEAPU8.slice(at, at + M._benchFileSize(name)) };
}

// The page's module through its own calls.
async function pageFigures() {
  const M = await require(path.join(build, 'page/xbm.js'))();
  const handIn = (bytes) => {
    const at = M._xbmWebFileBuffer(bytes.length); // may grow the memory
    M.HEAPU8.set(bytes, at);
  };
  const pbm = benchmarkPbm();
  handIn(pbm);
  check(M._xbmWebReadFile() === 3, 'the page\'s module did not read the benchmark image: ' +
        M.UTF8ToString(M._xbmWebMessage()));
  const name = M._malloc(16);
  M.stringToUTF8('bench', name, 16);
  let size = M._xbmWebSave(name);
  check(size > 0, 'save failed: ' + M.UTF8ToString(M._xbmWebMessage()));
  const save = timed(() => check(M._xbmWebSave(name) === size, 'save failed'));
  const text = M.HEAPU8.slice(M._xbmWebSaved(), M._xbmWebSaved() + size);
  const loads = [];
  for (let r = 0; r < runs; r++) {
    handIn(text);
    const t0 = performance.now();
    const kind = M._xbmWebReadFile();
    loads.push(performance.now() - t0);
    check(kind === 2 && M._xbmWebWidth() === SIDE, 'load failed: ' +
          M.UTF8ToString(M._xbmWebMessage()));
  }
  return { load: summary(loads), save, text };
}

async function main() {
  const filter = await filterFigures();
  const page = await pageFigures();
  // The same image saved the same way: the same text.
  check(Buffer.compare(filter.text, page.text) === 0, 'the two modules saved different texts');
  const native = nativeFigures();
  console.log(SIDE + ' x ' + SIDE + ' random, ' + (filter.text.length / 1e6).toFixed(1) +
              ' MB of XBM text; ' + runs + ' runs each, median / fastest; node ' + process.version);
  console.log('| op   | native ms   | filter (wasm) ms | filter / native | page (wasm) ms | page / native |');
  console.log('|------|-------------|------------------|-----------------|----------------|---------------|');
  const pair = (f) => f.median.toFixed(1) + ' / ' + f.best.toFixed(1);
  const ratio = (f, n) => (n ? (f.median / n.median).toFixed(2) + 'x / ' +
                                (f.best / n.best).toFixed(2) + 'x' : '-');
  for (const op of ['load', 'save']) {
    const n = native ? native[op] : null;
    console.log('| ' + op + ' | ' + (n ? pair(n) : '-').padStart(11) + ' | ' +
                pair(filter[op]).padStart(16) + ' | ' + ratio(filter[op], n).padStart(15) +
                ' | ' + pair(page[op]).padStart(14) + ' | ' + ratio(page[op], n).padStart(13) + ' |');
  }
  if (!native)
    console.log('(no native figures: ' + nativePath + ' is not built)');
}

main().catch((error) => {
  console.error('bench/web_bench.js: ' + error.message);
  process.exit(1);
});
