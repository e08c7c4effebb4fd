// Pictures for the page's tests, made here so that their bytes are known:
// PNG files with no colour chunks (no gAMA, cHRM, sRGB or iCCP), which a
// browser decoding with colorSpaceConversion 'none' hands over as they are
// coded, and the ill-formed files of the error tests.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++)
      c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes)
    c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

// colourType 0 grey, 2 RGB, 3 palette (`palette` of [r, g, b]), 4 grey and
// alpha, 6 RGBA; 8-bit samples; `pixel(x, y)` gives a pixel's samples (an
// index for a palette).
export function png(width, height, colourType, pixel, palette) {
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[colourType];
  const raw = Buffer.alloc((width * channels + 1) * height);
  let at = 0;
  for (let y = 0; y < height; y++) {
    raw[at++] = 0; // no filter
    for (let x = 0; x < width; x++) {
      const samples = pixel(x, y);
      for (let c = 0; c < channels; c++)
        raw[at++] = samples[c];
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = colourType;
  const parts = [Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
                 chunk('IHDR', header)];
  if (colourType === 3)
    parts.push(chunk('PLTE', Buffer.from(palette.flat())));
  parts.push(chunk('IDAT', zlib.deflateSync(raw, { level: 6 })), chunk('IEND', Buffer.alloc(0)));
  return Buffer.concat(parts);
}

// A small deterministic noise, 0 to 255.
function noise(x, y) {
  let h = (Math.imul(x, 374761393) + Math.imul(y, 668265263)) >>> 0;
  h = Math.imul(h ^ (h >>> 13), 1274126177) >>> 0;
  return (h ^ (h >>> 16)) & 0xff;
}

const clamp = (v) => Math.max(0, Math.min(255, Math.round(v)));

// Light on a sphere over a sloping background, with some grain: every grey
// level, hard edges and soft ones.
function shade(x, y, width, height) {
  const cx = width * 0.42, cy = height * 0.5, r = Math.min(width, height) * 0.36;
  const dx = (x - cx) / r, dy = (y - cy) / r;
  const d2 = dx * dx + dy * dy;
  if (d2 <= 1) {
    const dz = Math.sqrt(1 - d2);
    const light = Math.max(0, -0.45 * dx - 0.55 * dy + 0.7 * dz);
    return 20 + 235 * light;
  }
  return 60 + 170 * (x / width) * (0.6 + 0.4 * (y / height));
}

// The pictures the conversions are checked on: each colour type, an odd
// width (a part byte at the end of each row) and one with transparency.
export function makeFixtures(dir) {
  fs.mkdirSync(dir, { recursive: true });
  const write = (name, bytes) => {
    const file = path.join(dir, name);
    fs.writeFileSync(file, bytes);
    return file;
  };
  const files = {};
  files.rgb = write('sphere-rgb.png', png(97, 61, 2, (x, y) => {
    const v = shade(x, y, 97, 61);
    return [clamp(v * 1.1 + (noise(x, y) - 128) / 10), clamp(v), clamp(v * 0.8 + x)];
  }));
  files.grey = write('ramp-grey.png', png(64, 40, 0, (x, y) =>
    [clamp((x * 255) / 63 + (noise(x, y) - 128) / 8 + (y % 8 === 0 ? -60 : 0))]));
  files.palette = write('bands-palette.png', png(33, 17, 3, (x, y) => [(x + 2 * y) % 6],
    [[0, 0, 0], [255, 255, 255], [200, 30, 30], [30, 160, 60], [40, 60, 220], [128, 128, 128]]));
  // Alpha 0 or 255 only: a browser's canvas keeps colours premultiplied by
  // alpha, so a partly transparent pixel may come back a step off.
  files.alpha = write('cutout-rgba.png', png(45, 30, 6, (x, y) => {
    const v = clamp(shade(x, y, 45, 30));
    const opaque = (x - 22) ** 2 + (y - 15) ** 2 < 150 || x < 6;
    return [v, clamp(v * 0.9), clamp(255 - v), opaque ? 255 : 0];
  }));
  // One light grey: all white at the default threshold.
  files.pale = write('pale.png', png(16, 8, 0, () => [230]));
  files.greyAlpha = write('cutout-grey-alpha.png', png(20, 20, 4, (x, y) =>
    [clamp(x * 12), (x + y) % 3 === 0 ? 0 : 255]));
  // The screenshot's picture.
  files.photo = write('sphere.png', png(444, 192, 2, (x, y) => {
    const v = shade(x, y, 444, 192);
    return [clamp(v), clamp(v * 0.95), clamp(v * 0.85 + 30)];
  }));
  files.big = write('big-4096.png', png(4096, 4096, 2, (x, y) => {
    const v = shade(x, y, 4096, 4096);
    return [clamp(v + (noise(x, y) - 128) / 6), clamp(v), clamp(v)];
  }));
  // Larger than the page takes: 9000 x 8000 pixels of one grey.
  files.huge = write('huge.png', png(9000, 8000, 0, () => [200]));
  // BMP: 24-bit, rows from the bottom, each padded to 4 bytes; a black
  // left half on white.
  files.bmp = write('halves.bmp', (() => {
    const w = 30, h = 10, stride = (w * 3 + 3) & ~3;
    const out = Buffer.alloc(54 + stride * h, 0);
    out.write('BM', 0, 'latin1');
    out.writeUInt32LE(out.length, 2);
    out.writeUInt32LE(54, 10);
    out.writeUInt32LE(40, 14);
    out.writeInt32LE(w, 18);
    out.writeInt32LE(h, 22);
    out.writeUInt16LE(1, 26);
    out.writeUInt16LE(24, 28);
    for (let y = 0; y < h; y++)
      for (let x = 0; x < w; x++)
        out.fill(x < w / 2 ? 0 : 255, 54 + y * stride + x * 3, 54 + y * stride + x * 3 + 3);
    return out;
  })());
  // SVG, which the browser decodes through an image element; one too large.
  const svg = (w, h) => '<svg xmlns="http://www.w3.org/2000/svg" width="' + w + '" height="' + h +
    '"><rect width="100%" height="100%" fill="#fff"/><circle cx="50%" cy="50%" r="30%"/></svg>';
  files.svg = write('disc.svg', svg(40, 24));
  files.hugeSvg = write('huge.svg', svg(9000, 8000));
  files.text = write('notes.txt', 'Shopping: milk, bread, a new mouse.\n');
  files.brokenXbm = write('broken.xbm',
    '#define broken_width 16\n#define broken_height 4\n' +
    'static unsigned char broken_bits[] = {\n 0xff, 0x00, 0x12,\n');
  files.hugeXbm = write('huge.xbm',
    '#define huge_width 10000\n#define huge_height 10000\n' +
    'static unsigned char huge_bits[] = {\n 0x00 };\n');
  files.brokenPbm = write('broken.pbm', 'P1\n3 2\n1 0 1 0 1\n');
  files.pgm = write('ramp.pgm', Buffer.concat([Buffer.from('P5\n23 7\n255\n'),
    Buffer.from(Array.from({ length: 23 * 7 }, (_, i) => clamp(((i % 23) * 255) / 22 + (noise(i, 3) - 128) / 5)))]));
  return files;
}
