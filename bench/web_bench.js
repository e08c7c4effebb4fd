// The page's WebAssembly module against the native filter: fltSave and
// fltLoad of the 8192 x 8192 benchmark image (random rows, as
// bench_filter.cpp makes them), both over the in-memory kernel
// (host/kernel/memory_kernel.cpp). Not a test: nothing passes or fails.
//
//   node bench/web_bench.js [--runs N] [--module build/web/page/xbm.js]
//        [--native build/bench-release/bin/bench_filter_memory]
//
// The module is built by `cmake --workflow --preset web`; the native
// benchmark by bench/run.sh or
//   cmake -S . -B build/bench-release -DCMAKE_BUILD_TYPE=Release \
//     -DXBM_BUILD_TESTS=OFF -DXBM_BUILD_BENCH=ON
//   cmake --build build/bench-release --target bench_filter_memory
// Without the native program only the module's figures are printed.
//
// The module's times are the page's own calls: xbmWebSave (fltSave from
// the 1-bit image the module holds) and xbmWebReadFile (fltInfo and fltLoad
// of the text, already handed in to the kernel's memory, into the module's
// image, as the native file is in memory before its loads); the native ones are bench_filter_memory's BM_SaveScale and
// BM_LoadScale at 8192 x 8192, whose host discards the rows.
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
const modulePath = path.resolve(option('--module', path.join(root, 'build/web/page/xbm.js')));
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

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  const n = s.length;
  return n % 2 ? s[(n - 1) / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
}

function nativeFigures() {
  if (!fs.existsSync(nativePath))
    return null;
  const out = execFileSync(nativePath, [
    '--benchmark_filter=Scale/width:8192/height:8192/',
    '--benchmark_repetitions=' + Math.max(3, Math.min(runs, 11)),
    '--benchmark_report_aggregates_only=true', '--benchmark_format=json',
  ], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], maxBuffer: 1 << 24 });
  const figures = {};
  for (const b of JSON.parse(out).benchmarks) {
    if (b.aggregate_name !== 'median')
      continue;
    const ms = b.real_time * { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[b.time_unit];
    figures[b.name.startsWith('BM_Load') ? 'load' : 'save'] = ms;
  }
  return figures;
}

async function main() {
  const createXbmModule = require(modulePath);
  const M = await createXbmModule();
  const call = (bytes, work) => {
    const p = M._malloc(bytes.length);
    M.HEAPU8.set(bytes, p);
    try {
      return work(p);
    } finally {
      M._free(p);
    }
  };
  const name = Buffer.from('bench\0', 'latin1');
  // A file handed in as the page hands it: into the module's memory.
  const handIn = (bytes) => {
    const at = M._xbmWebFileBuffer(bytes.length); // may grow the memory
    M.HEAPU8.set(bytes, at);
  };
  const read = (bytes) => {
    handIn(bytes);
    return M._xbmWebReadFile();
  };
  const pbm = benchmarkPbm();
  if (read(pbm) <= 0)
    throw new Error('the module did not read the benchmark image: ' +
                    M.UTF8ToString(M._xbmWebMessage()));
  const save = () => call(name, (n) => M._xbmWebSave(n, 0));
  let size = save(); // puts the file's memory in place, as the native one does
  if (size <= 0)
    throw new Error('save failed: ' + M.UTF8ToString(M._xbmWebMessage()));
  const saves = [];
  for (let r = 0; r < runs; r++) {
    const t0 = performance.now();
    size = save();
    saves.push(performance.now() - t0);
  }
  const text = M.HEAPU8.slice(M._xbmWebSaved(), M._xbmWebSaved() + size);
  const loads = [];
  for (let r = 0; r < runs; r++) {
    handIn(text);
    const t0 = performance.now();
    const kind = M._xbmWebReadFile();
    loads.push(performance.now() - t0);
    if (kind !== 2 || M._xbmWebWidth() !== SIDE)
      throw new Error('load failed: ' + M.UTF8ToString(M._xbmWebMessage()));
  }
  const wasm = { load: median(loads), save: median(saves) };
  const native = nativeFigures();
  console.log(SIDE + ' x ' + SIDE + ' random, ' + (size / 1e6).toFixed(1) +
              ' MB of XBM text; medians of ' + runs + ' runs (node ' + process.version + ')');
  console.log('| op   | WebAssembly ms | native ms | WebAssembly / native |');
  console.log('|------|----------------|-----------|----------------------|');
  for (const op of ['load', 'save']) {
    const n = native ? native[op] : null;
    console.log('| ' + op + ' | ' + wasm[op].toFixed(1).padStart(14) + ' | ' +
                (n ? n.toFixed(1) : '-').padStart(9) + ' | ' +
                (n ? (wasm[op] / n).toFixed(2) + 'x' : '-').padStart(20) + ' |');
  }
  if (!native)
    console.log('(no native figures: ' + nativePath + ' is not built)');
}

main().catch((error) => {
  console.error('bench/web_bench.js: ' + error.message);
  process.exit(1);
});
