// The converter page in Debian's Chromium, headless, driven by
// playwright-core (no browser of its own is downloaded). Run by
// tests/suites/85-web.sh after the page is built:
//
//   node --test tests/web/page.test.mjs
//
// Environment: XBM_WEB_PAGE (default build/web/page), XBM_TOOL (default
// bin/xbm), XBM_SCREENSHOT (where the page's picture is saved; default
// build/web/web-page.png).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { makeFixtures } from './fixtures.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const pageDir = path.resolve(process.env.XBM_WEB_PAGE || path.join(root, 'build/web/page'));
const tool = path.resolve(process.env.XBM_TOOL || path.join(root, 'bin/xbm'));
const screenshot = path.resolve(process.env.XBM_SCREENSHOT ||
                                path.join(root, 'build/web/web-page.png'));
const bitmaps = '/usr/include/X11/bitmaps';

// Chromium as the system has it, found on PATH.
function findOnPath(name) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const file = path.join(dir, name);
    try {
      fs.accessSync(file, fs.constants.X_OK);
      return file;
    } catch {}
  }
  throw new Error(name + ' is not on PATH (apt-get install chromium)');
}

let browser, page, work, files;

before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'xbm-web-'));
  files = makeFixtures(path.join(work, 'in'));
  browser = await chromium.launch({
    executablePath: findOnPath('chromium'),
    // The machine has no network: nothing in the background may try it.
    // (Run as root, Chromium also needs --no-sandbox, which Playwright's
    // launch adds by itself.)
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--no-first-run', '--disable-gpu', '--disable-quic'],
  });
  page = await openPage(pathToFileURL(path.join(pageDir, 'index.html')).href);
});

after(async () => {
  if (browser)
    await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
});

const pageErrors = [];

async function openPage(url, onRequest = () => {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 },
                                             acceptDownloads: true });
  const p = await context.newPage();
  p.on('pageerror', (error) => pageErrors.push(error.message));
  p.on('request', (request) => onRequest(request.url()));
  await p.goto(url);
  await p.waitForFunction(() => document.documentElement.dataset.state === 'idle');
  return p;
}

// --- Driving the page ---------------------------------------------------------

const generation = () => page.evaluate(() => window.xbmPage.state.generation);

// Waits for the result (or the failure) that follows `before`.
async function settled(before) {
  await page.waitForFunction((b) => window.xbmPage.state.generation > b &&
                             document.documentElement.dataset.state !== 'busy', before);
  return page.evaluate(() => ({
    state: document.documentElement.dataset.state,
    message: document.getElementById('message').hidden ? '' :
      document.getElementById('message').textContent,
  }));
}

async function openFile(file) {
  const before = await generation();
  await page.setInputFiles('#file', file);
  return settled(before);
}

// Sets the page's controls (any of threshold, method, invert, size, width,
// height, fit, background, name, spacing, output, gamma, brightness,
// contrast, rotate, flip, flop) in one go: one new result.
async function set(settings) {
  const before = await generation();
  await page.evaluate((s) => {
    const el = (id) => document.getElementById(id);
    const fire = (node, type) => node.dispatchEvent(new Event(type, { bubbles: true }));
    const fields = { threshold: 'threshold', method: 'method', size: 'size', width: 'width',
                     height: 'height', fit: 'fit', background: 'background', name: 'name',
                     spacing: 'spacing', output: 'output', gamma: 'gamma',
                     brightness: 'brightness', contrast: 'contrast', rotate: 'rotate' };
    for (const [key, id] of Object.entries(fields))
      if (key in s) {
        el(id).value = String(s[key]);
        fire(el(id), id === 'threshold' || id === 'name' ? 'input' : 'change');
      }
    for (const box of ['invert', 'flip', 'flop'])
      if (box in s) {
        el(box).checked = s[box];
        fire(el(box), 'change');
      }
  }, settings);
  return settled(before);
}

const pageText = () => page.evaluate(() => window.xbmPage.text());

// The preview as rows of '0' (white) and '1' (black), read from its canvas;
// or the panel's preview ('panel-preview'), where a set bit is lit (bright
// blue) and a clear one dark.
async function previewRows(id = 'preview') {
  return page.evaluate((id) => {
    const c = document.getElementById(id);
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const set = id === 'preview' ? (i) => d[i] < 128 : (i) => d[i + 2] > 128;
    const rows = [];
    for (let y = 0; y < c.height; y++) {
      let row = '';
      for (let x = 0; x < c.width; x++)
        row += set((y * c.width + x) * 4) ? '1' : '0';
      rows.push(row);
    }
    return rows;
  }, id);
}

// --- The references -----------------------------------------------------------

// PBM (P1 or P4) as rows of '0' and '1'.
function pbmRows(bytes) {
  let at = 0;
  const token = () => {
    for (;;) {
      while (/\s/.test(String.fromCharCode(bytes[at])))
        at++;
      if (bytes[at] !== 0x23)
        break;
      while (bytes[at] !== 0x0a)
        at++;
    }
    const start = at;
    while (at < bytes.length && !/\s/.test(String.fromCharCode(bytes[at])))
      at++;
    return bytes.subarray(start, at).toString('latin1');
  };
  const magic = token();
  const width = Number(token());
  const height = Number(token());
  const rows = [];
  if (magic === 'P4') {
    at++;
    const rowBytes = (width + 7) >> 3;
    for (let y = 0; y < height; y++) {
      let row = '';
      for (let x = 0; x < width; x++)
        row += (bytes[at + y * rowBytes + (x >> 3)] >> (7 - (x & 7))) & 1;
      rows.push(row);
    }
  } else {
    assert.equal(magic, 'P1');
    const digits = bytes.subarray(at).toString('latin1').replace(/[^01]/g, '');
    for (let y = 0; y < height; y++)
      rows.push(digits.slice(y * width, (y + 1) * width));
  }
  return rows;
}

let made = 0;
// bin/xbm convert IN OUT with `args`: the XBM text (OUT a new file
// `outName` in a folder of its own).
function toolXbm(input, args, outName = 'out.xbm') {
  const dir = path.join(work, 'tool-' + made++);
  fs.mkdirSync(dir);
  const out = path.join(dir, outName);
  execFileSync(tool, ['convert', '--no-progress', ...args, input, out]);
  return fs.readFileSync(out, 'latin1');
}

// bin/xbm's complaint about `args`.
function toolRefusal(input, args) {
  try {
    execFileSync(tool, ['convert', '--no-progress', ...args, input, path.join(work, 'refused.xbm')],
                 { stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (error) {
    return error.stderr.toString();
  }
  throw new Error('bin/xbm took ' + args.join(' '));
}

// --- Tests ----------------------------------------------------------------------

describe('the page opens', () => {
  test('from its folder: the module starts and nothing is fetched', async () => {
    const requests = [];
    const p = await openPage(pathToFileURL(path.join(pageDir, 'index.html')).href,
                             (url) => requests.push(url));
    await p.setInputFiles('#file', path.join(bitmaps, 'xlogo16'));
    await p.waitForFunction(() => document.documentElement.dataset.state === 'done');
    assert.ok(requests.some((u) => u.endsWith('/xbm.js')), 'the module was not loaded');
    assert.deepEqual(requests.filter((u) => !u.startsWith('file:') && !u.startsWith('blob:') &&
                                            !u.startsWith('data:')), []);
    await p.context().close();
  });

  test('from python3 -m http.server', async () => {
    const server = spawn('python3', ['-m', 'http.server', '--bind', '127.0.0.1', '0'],
                         { cwd: pageDir, stdio: ['ignore', 'pipe', 'pipe'] });
    try {
      const port = await new Promise((resolve, reject) => {
        let seen = '';
        const look = (data) => {
          seen += data;
          const m = /port (\d+)/.exec(seen);
          if (m)
            resolve(Number(m[1]));
        };
        server.stdout.on('data', look);
        server.stderr.on('data', look);
        server.on('exit', () => reject(new Error('http.server stopped: ' + seen)));
        setTimeout(() => reject(new Error('http.server did not start: ' + seen)), 10000);
      });
      const p = await openPage('http://127.0.0.1:' + port + '/index.html');
      await p.setInputFiles('#file', files.grey);
      await p.waitForFunction(() => document.documentElement.dataset.state === 'done');
      await p.context().close();
    } finally {
      server.kill();
    }
  });
});

describe('pictures give the bits bin/xbm convert gives', () => {
  // Each method at the default threshold and at two others, each inverted
  // and not: the page's text against the tool's on the same PNG.
  const methods = ['none', 'floyd-steinberg', 'atkinson', 'ordered'];
  const cases = [];
  for (const method of methods)
    for (const threshold of [50, 30, 75])
      for (const invert of [false, true])
        if (method === 'none' || threshold === 50)
          cases.push({ method, threshold, invert });
  // (A threshold is for the plain threshold only: the tool refuses one
  // with a dither.)

  function toolArgs(name, c) {
    const args = ['--name', name, '--dither', c.method];
    if (c.method === 'none')
      args.push('--threshold', String(c.threshold));
    if (c.invert)
      args.push('--invert');
    return args;
  }

  for (const fixture of ['rgb', 'grey', 'palette', 'alpha', 'greyAlpha'])
    test(fixture + ' PNG, ' + cases.length + ' settings', async () => {
      assert.equal((await openFile(files[fixture])).message, '');
      // The page opens with the tool's defaults.
      assert.deepEqual(await page.evaluate(() => [
        document.getElementById('threshold').value, document.getElementById('method').value,
        document.getElementById('invert').checked, document.getElementById('size').value]),
        ['50', 'none', false, 'own']);
      // Named after the file, as the tool names it after OUT.
      const base = path.basename(files[fixture], '.png');
      assert.equal(await pageText(), toolXbm(files[fixture], [], base + '.xbm'));
      const name = base.replace(/-/g, '_');
      for (const c of cases) {
        assert.equal((await set({ ...c, name })).state, 'done');
        assert.equal(await pageText(), toolXbm(files[fixture], toolArgs(name, c)), JSON.stringify(c));
      }
      await set({ threshold: 50, method: 'none', invert: false, name: '' });
    });

  test('BMP, JPEG and WebP, decoded by the browser', async () => {
    assert.deepEqual(await openFile(files.bmp), { state: 'done', message: '' });
    const half = '1'.repeat(15) + '0'.repeat(15);
    assert.deepEqual(await previewRows(), Array(10).fill(half));
    // JPEG and WebP as the browser itself encodes them: black left, white
    // right, 32 x 16 pixels.
    for (const type of ['image/jpeg', 'image/webp']) {
      const before = await generation();
      const dataTransfer = await page.evaluateHandle(async (t) => {
        const c = document.createElement('canvas');
        c.width = 32;
        c.height = 16;
        const ctx = c.getContext('2d');
        ctx.fillStyle = '#fff';
        ctx.fillRect(0, 0, 32, 16);
        ctx.fillStyle = '#000';
        ctx.fillRect(0, 0, 16, 16);
        const blob = await new Promise((resolve) => c.toBlob(resolve, t, 0.95));
        const transfer = new DataTransfer();
        transfer.items.add(new File([blob], 'halves.' + t.slice(6), { type: t }));
        return transfer;
      }, type);
      await page.dispatchEvent('body', 'drop', { dataTransfer });
      assert.deepEqual(await settled(before), { state: 'done', message: '' }, type);
      const rows = await previewRows();
      assert.deepEqual([rows[0].length, rows.length], [32, 16], type);
      // Away from the edge, where the encoding may blur it.
      assert.deepEqual(rows.map((r) => r.slice(0, 12) + r.slice(20)),
                       Array(16).fill('1'.repeat(12) + '0'.repeat(12)), type);
    }
  });

  test('SVG, drawn by the browser', async () => {
    assert.deepEqual(await openFile(files.svg), { state: 'done', message: '' });
    const rows = await previewRows();
    assert.deepEqual([rows[0].length, rows.length], [40, 24]);
    // A black disc on white: black in the middle, white at the corners.
    assert.deepEqual([rows[12][20], rows[0][0], rows[23][39]], ['1', '0', '0']);
  });

  test('netpbm through the tool\'s reader', async () => {
    assert.equal((await openFile(files.pgm)).message, '');
    for (const c of cases) {
      assert.equal((await set({ ...c, name: 'ramp' })).state, 'done');
      assert.equal(await pageText(), toolXbm(files.pgm, toolArgs('ramp', c)), JSON.stringify(c));
    }
    await set({ threshold: 50, method: 'none', invert: false, name: '' });
  });
});

describe('XBM files', () => {
  const names = fs.readdirSync(bitmaps).sort();

  test('the X11 bitmaps (' + names.length + ') show the pixels xbmtopbm gives', async () => {
    let checked = 0;
    for (const name of names) {
      const file = path.join(bitmaps, name);
      let reference;
      try {
        reference = pbmRows(execFileSync('xbmtopbm', [file], { stdio: ['ignore', 'pipe', 'ignore'] }));
      } catch {
        continue; // not one xbmtopbm reads
      }
      const result = await openFile(file);
      assert.equal(result.message, '', name);
      const info = await page.evaluate(() => document.getElementById('source-info').textContent);
      assert.match(info, new RegExp(reference[0].length + ' x ' + reference.length +
                                    ' pixels \\(XBM, read by the filter\\)'), name);
      assert.deepEqual(await previewRows(), reference, name);
      checked++;
    }
    assert.ok(checked >= 50, 'only ' + checked + ' bitmaps checked');
  });
});

describe('sizes, names and spacing', () => {
  test('fit to a preset and to W x H', async () => {
    await openFile(files.photo);
    for (const [settings, w, h] of [[{ size: '128x64' }, 128, 64], [{ size: '296x128' }, 296, 128],
                                    [{ size: 'custom', width: 50, height: 21, fit: 'stretch' }, 50, 21]]) {
      assert.equal((await set(settings)).state, 'done');
      const text = await pageText();
      assert.match(text, new RegExp('_width ' + w + ' \\n#define \\w+_height ' + h + ' \\n'));
      const rows = await previewRows();
      assert.deepEqual([rows[0].length, rows.length], [w, h]);
    }
    await set({ size: 'own', fit: 'contain' });
  });

  test('identifiers follow the tool\'s rules', async () => {
    // From the file's name, as the tool makes one of OUT's.
    for (const fileName of ['9 lives.png', 'caf\u00e9 au lait.v2.png', '.hidden.png']) {
      const file = path.join(work, fileName);
      fs.copyFileSync(files.grey, file);
      assert.equal((await openFile(file)).state, 'done');
      assert.equal(await pageText(), toolXbm(file, [], fileName.replace(/png$/, 'xbm')), fileName);
    }
    // A name typed is used as it is, or refused as the tool refuses it.
    for (const name of ['icon', '_cursor_2']) {
      assert.equal((await set({ name })).state, 'done');
      assert.equal(await pageText(), toolXbm(files.grey, ['--name', name]), name);
    }
    for (const name of ['my icon', '9lives', 'caf\u00e9', '_Cursor_2']) {
      const result = await set({ name });
      assert.equal(result.state, 'error');
      const why = /is not a C identifier: (.*)/.exec(toolRefusal(files.grey, ['--name', name]))[1];
      assert.equal(result.message, 'The name \u201c' + name + '\u201d is not a C identifier: ' + why + '.');
      assert.ok(await page.isDisabled('#download-xbm'));
    }
    assert.equal((await set({ name: 'fixed' })).state, 'done');
    assert.ok(await page.isEnabled('#download-xbm'));
    await set({ name: '' });
  });

  test('the spacing other readers take', async () => {
    await openFile(files.rgb);
    await set({ name: 'sphere', spacing: 'peer', method: 'atkinson' });
    assert.equal(await pageText(),
                 toolXbm(files.rgb, ['--name', 'sphere', '--dither', 'atkinson', '--compatible']));
    await set({ spacing: 'filter', method: 'none', name: '' });
  });

  test('C headers in each layout, as bin/xbm writes them for OUT.h', async () => {
    await openFile(files.rgb);
    for (const layout of ['xbm', 'msb', 'pages']) {
      await set({ name: 'sphere', method: 'atkinson', output: 'c-' + layout });
      const text = await pageText();
      assert.equal(text, toolXbm(files.rgb, ['--name', 'sphere', '--dither', 'atkinson',
                                             '--layout', layout], 'sphere.h'), layout);
      assert.match(text, /static const unsigned char sphere_bits\[\] XBM_PROGMEM = \{/);
    }
    assert.ok(await page.isDisabled('#spacing'));
    assert.equal(await page.textContent('#download-xbm'), 'Download .h');
    const [header] = await Promise.all([page.waitForEvent('download'), page.click('#download-xbm')]);
    assert.equal(header.suggestedFilename(), 'sphere.h');
    assert.equal(fs.readFileSync(await header.path(), 'latin1'), await pageText());
    await set({ output: 'xbm', method: 'none', name: '' });
    assert.match(await pageText(), /^#define \w+_width /);
    assert.ok(await page.isEnabled('#spacing'));
  });
});

describe('fitting gives the bits bin/xbm convert gives', () => {
  const shapes = [['contain', '--fit'], ['fill', '--fill'], ['stretch', '--resize']];

  test('each shape, panel size and background, inverted and not', async () => {
    assert.equal((await openFile(files.photo)).message, '');
    const sizes = [[{ size: '128x64' }, '128x64'], [{ size: '296x128' }, '296x128'],
                   [{ size: 'custom', width: 32, height: 32 }, '32x32']];
    for (const [fit, option] of shapes)
      for (const [size, wxh] of sizes)
        for (const background of ['white', 'black'])
          for (const invert of [false, true]) {
            const settings = { ...size, fit, background, invert, method: 'floyd-steinberg', name: 'sphere' };
            assert.equal((await set(settings)).state, 'done', JSON.stringify(settings));
            const args = ['--name', 'sphere', '--dither', 'floyd-steinberg', option, wxh,
                          '--background', background, ...(invert ? ['--invert'] : [])];
            assert.equal(await pageText(), toolXbm(files.photo, args), JSON.stringify(settings));
          }
    await set({ size: 'own', fit: 'contain', background: 'white', invert: false, method: 'none', name: '' });
  });

  test('transparency, netpbm and a custom size, fitted as the tool fits them', async () => {
    for (const fixture of ['alpha', 'pgm', 'grey']) {
      assert.equal((await openFile(files[fixture])).message, '', fixture);
      for (const [fit, option] of shapes)
        for (const background of ['white', 'black']) {
          const settings = { size: 'custom', width: 50, height: 21, fit, background, name: 'p' };
          assert.equal((await set(settings)).state, 'done', fixture);
          assert.equal(await pageText(),
                       toolXbm(files[fixture], ['--name', 'p', option, '50x21', '--background', background]),
                       fixture + ' ' + JSON.stringify(settings));
        }
    }
    await set({ size: 'own', fit: 'contain', background: 'white', name: '' });
  });

  test('tone and turns, with and without a fit', async () => {
    assert.equal((await openFile(files.rgb)).message, '');
    const cases = [
      [{ gamma: 1.8 }, ['--gamma', '1.8']],
      [{ brightness: -20, contrast: 30 }, ['--brightness', '-20', '--contrast', '30']],
      [{ rotate: 90, size: '128x64', fit: 'fill' }, ['--rotate', '90', '--fill', '128x64']],
      [{ flip: true, flop: true, method: 'atkinson' }, ['--flip', '--flop', '--dither', 'atkinson']],
    ];
    const reset = { gamma: 1, brightness: 0, contrast: 0, rotate: 0, flip: false, flop: false,
                    size: 'own', fit: 'contain', method: 'none', name: 'rgb' };
    for (const [settings, args] of cases) {
      assert.equal((await set({ ...reset, ...settings })).state, 'done', JSON.stringify(settings));
      assert.equal(await pageText(), toolXbm(files.rgb, ['--name', 'rgb', ...args]), JSON.stringify(settings));
    }
    // A value the tool refuses is refused in its words.
    assert.match((await set({ gamma: 20 })).message, /^The settings cannot be used: --gamma takes a number from 0\.1 to 10, not '20'\.$/);
    await set({ ...reset, name: '' });
  });

  test('margins stay unlit after invert; the panel preview lights set bits', async () => {
    await openFile(files.photo);
    // 444 x 192 in 128 x 64: 128 x 55, margins of 4 and 5 rows.
    assert.equal((await set({ size: '128x64', fit: 'contain', invert: true })).state, 'done');
    const rows = await previewRows();
    assert.equal(rows[0], '0'.repeat(128));
    assert.equal(rows[63], '0'.repeat(128));
    assert.match(rows[32], /1/);
    const panel = await previewRows('panel-preview');
    assert.deepEqual(panel, rows);
    await set({ size: 'own', invert: false });
  });

  test('an SVG is drawn at the size it is fitted to', async () => {
    assert.deepEqual(await openFile(files.svg), { state: 'done', message: '' });
    assert.equal((await set({ size: '296x128', fit: 'contain' })).state, 'done');
    const rows = await previewRows();
    assert.deepEqual([rows[0].length, rows.length], [296, 128]);
    // 40 x 24 drawn at 213 x 128: the disc's rows, each as wide as the
    // circle is there, not the 24 steps of a small picture made larger.
    const widths = new Set(rows.map((r) => (r.match(/1/g) || []).length).filter((n) => n > 0));
    assert.ok(widths.size > 30, 'only ' + widths.size + ' different widths');
    await set({ size: 'own' });
  });

  test('a result of one colour is said; a refused file clears the last result', async () => {
    // A light grey at the default threshold: all white, as the tool warns.
    const blank = await openFile(files.pale);
    assert.equal(blank.state, 'done');
    assert.match(blank.message, /^Every pixel is white: .*; try the black background or another threshold\.$/);
    assert.match((await set({ threshold: 95 })).message, /^Every pixel is black: /);
    await set({ threshold: 50 });
    assert.equal((await openFile(files.grey)).message, '');
    assert.equal((await openFile(files.text)).state, 'error');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('xbm').value,
                                               document.getElementById('preview').width,
                                               window.xbmPage.state.result]), ['', 1, null]);
  });
});

describe('downloads', () => {
  test('the .xbm is the text, the 1-bit PNG its pixels', async () => {
    await openFile(files.rgb);
    await set({ name: 'sphere', method: 'floyd-steinberg' });
    const text = await pageText();
    const [xbm] = await Promise.all([page.waitForEvent('download'), page.click('#download-xbm')]);
    assert.equal(xbm.suggestedFilename(), 'sphere.xbm');
    assert.equal(fs.readFileSync(await xbm.path(), 'latin1'), text);
    const [png] = await Promise.all([page.waitForEvent('download'), page.click('#download-png')]);
    assert.equal(png.suggestedFilename(), 'sphere.png');
    const pngFile = path.join(work, 'download.png');
    await png.saveAs(pngFile);
    const fromPng = pbmRows(execFileSync('sh', ['-c', 'pngtopam "$1" | pamtopnm -plain', 'sh', pngFile]));
    const xbmFile = path.join(work, 'download.xbm');
    fs.writeFileSync(xbmFile, text, 'latin1');
    assert.deepEqual(fromPng, pbmRows(execFileSync('xbmtopbm', [xbmFile])));
    assert.deepEqual(await previewRows(), fromPng);
    await set({ method: 'none' });
  });
});

describe('dropping and copying', () => {
  test('a file dropped on the page is opened', async () => {
    const file = path.join(bitmaps, 'woman');
    const before = await generation();
    const dataTransfer = await page.evaluateHandle(([name, base64]) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const transfer = new DataTransfer();
      transfer.items.add(new File([bytes], name));
      return transfer;
    }, ['woman', fs.readFileSync(file).toString('base64')]);
    await page.dispatchEvent('body', 'drop', { dataTransfer });
    assert.deepEqual(await settled(before), { state: 'done', message: '' });
    assert.deepEqual(await previewRows(), pbmRows(execFileSync('xbmtopbm', [file])));
  });

  test('copy puts the whole text on the clipboard', async () => {
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    await openFile(files.photo);
    await page.click('#copy');
    await page.waitForFunction(() => /^Copied/.test(document.getElementById('copy-info').textContent));
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(copied, await pageText());
  });
});

describe('failures are said in a sentence', () => {
  const cases = [
    ['text', /^The file \u201cnotes\.txt\u201d is not a picture this page can read \(PNG, JPEG, GIF, WebP, BMP, SVG, XBM or netpbm\)\.$/],
    ['brokenXbm', /^The file \u201cbroken\.xbm\u201d could not be read: .+\.$/],
    ['brokenPbm', /^The file \u201cbroken\.pbm\u201d could not be read: PBM data ends early.*\.$/],
    ['hugeXbm', /^The file \u201chuge\.xbm\u201d could not be read: the picture has 10000 x 10000 pixels, more than the page's limit of 67 megapixels \(8192 x 8192\)\.$/],
    ['huge', /^The file \u201chuge\.png\u201d is too large: the picture has 9000 x 8000 pixels, more than the page's limit of 67 megapixels \(8192 x 8192\)\.$/],
    ['hugeSvg', /^The file \u201chuge\.svg\u201d is too large: the picture has 9000 x 8000 pixels, more than the page's limit of 67 megapixels \(8192 x 8192\)\.$/],
  ];
  for (const [fixture, sentence] of cases)
    test(fixture, async () => {
      const result = await openFile(files[fixture]);
      assert.equal(result.state, 'error');
      assert.match(result.message, sentence);
      // The page goes on working.
      const next = await openFile(files.grey);
      assert.deepEqual(next, { state: 'done', message: '' });
    });
});

describe('speed and the screenshot', () => {
  test('a 4096 x 4096 picture', async () => {
    const timings = [];
    for (let run = 0; run < 3; run++) {
      const started = Date.now();
      assert.equal((await openFile(files.big)).state, 'done');
      const wall = Date.now() - started;
      timings.push(await page.evaluate((w) => ({ open: window.xbmPage.state.openMs,
                                                 convert: window.xbmPage.state.convertMs,
                                                 phases: window.xbmPage.state.phases,
                                                 wall: w }), wall));
    }
    const dithered = [];
    for (const method of ['floyd-steinberg', 'none']) {
      await set({ method });
      dithered.push([method, await page.evaluate(() => window.xbmPage.state.convertMs)]);
    }
    const ms = (v) => v.toFixed(0) + ' ms';
    for (const t of timings)
      console.log('4096 x 4096 PNG: file to XBM text ' + ms(t.open) + ' (of which converting ' +
                  ms(t.convert) + ': drawn ' + ms(t.phases.drawn) + ', bits ' +
                  ms(t.phases.bits) + ', text ' + ms(t.phases.saved) + ', preview ' +
                  ms(t.phases.shown) + '); file input to result ' + t.wall + ' ms');
    for (const [method, t] of dithered)
      console.log('4096 x 4096, ' + method + ': converting ' + ms(t));
  });

  test('the page with a converted picture', async () => {
    await page.setViewportSize({ width: 1200, height: 860 });
    await openFile(files.photo);
    await set({ size: '128x64', method: 'floyd-steinberg', name: 'sphere' });
    fs.mkdirSync(path.dirname(screenshot), { recursive: true });
    await page.screenshot({ path: screenshot, fullPage: true });
    console.log('screenshot: ' + path.relative(root, screenshot));
    assert.deepEqual(pageErrors, []);
  });
});
