// The converter page. The picture is decoded by the browser (PNG, JPEG, GIF,
// WebP, BMP, SVG) or by the module (XBM through the filter, netpbm through
// the xbm tool's reader); the module (xbm.js: the filter and the tool's
// code as WebAssembly) fits it to the size asked for with the tool's own
// scaling, makes the 1-bit image and the XBM text. An SVG is drawn by the
// browser at the size it is fitted to. Nothing is fetched from the network.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const el = {
    file: $('file'), sourceInfo: $('source-info'), message: $('message'),
    threshold: $('threshold'), thresholdValue: $('threshold-value'),
    method: $('method'), invert: $('invert'), size: $('size'),
    customSize: $('custom-size'), width: $('width'), height: $('height'),
    fit: $('fit'), background: $('background'), panelPreview: $('panel-preview'),
    gamma: $('gamma'), brightness: $('brightness'), contrast: $('contrast'),
    rotate: $('rotate'), flip: $('flip'), flop: $('flop'),
    name: $('name'), identifier: $('identifier'),
    spacing: $('spacing'), output: $('output'), zoom: $('zoom'), grid: $('grid'),
    resultInfo: $('result-info'), preview: $('preview'),
    gridOverlay: $('grid-overlay'), copy: $('copy'), copyInfo: $('copy-info'),
    downloadXbm: $('download-xbm'), downloadPng: $('download-png'),
    xbm: $('xbm'), xbmInfo: $('xbm-info'), dropHint: $('drop-hint'),
  };

  // Codes of the module's results (filter/result_codes.h).
  const RESULT_OK = 1;
  const READ_OTHER = 0;
  const READ_XBM = 2;
  const READ_NETPBM = 3;
  // The text area shows this much of a long text; copy and download take
  // all of it.
  const SHOWN_CHARACTERS = 200000;
  const ZOOMS = [1, 2, 3, 4, 6, 8, 12, 16, 24, 32];
  const MIN_GRID_ZOOM = 4;

  // What the page holds: the picture as the browser can draw it, and the
  // last result.
  const state = {
    module: null,
    picture: null, // { image, width, height, fileName, kind }
    result: null,  // { width, height, bits, text, identifier }
    zoomChosen: false,
    generation: 0,     // results so far (the tests wait on it)
    convertMs: null,   // the last conversion, from the picture to the text
    phases: null,      // when its steps ended, in ms from its start
    openMs: null,      // the last file, from its bytes to its first result
  };
  window.xbmPage = {
    state,
    ready: null,
    text: () => (state.result ? state.result.text : ''),
  };

  function setState(name) {
    document.documentElement.dataset.state = name;
  }

  function say(sentence) {
    el.message.textContent = sentence;
    el.message.hidden = !sentence;
  }

  function quoted(name) {
    return '\u201c' + name + '\u201d';
  }

  // --- The module ----------------------------------------------------------

  function withString(text, work) {
    const M = state.module;
    const size = M.lengthBytesUTF8(text) + 1;
    const pointer = M._malloc(size);
    M.stringToUTF8(text, pointer, size);
    try {
      return work(pointer);
    } finally {
      M._free(pointer);
    }
  }

  // Hands a file's bytes to the module, which reads it if it is XBM or
  // netpbm: what xbmWebReadFile found, or a negative code.
  function readInModule(bytes) {
    const M = state.module;
    const pointer = M._xbmWebFileBuffer(bytes.length);
    if (!pointer)
      return -3; // ERR_NO_MEMORY, with the module's message
    M.HEAPU8.set(bytes, pointer);
    return M._xbmWebReadFile();
  }

  // The size a PNG, GIF or BMP file's header gives, so that a picture too
  // large for the page is refused before the browser decodes it; null for
  // other files.
  function declaredSize(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const starts = (text) => bytes.length >= text.length &&
      [...text].every((c, i) => bytes[i] === c.charCodeAt(0));
    if (bytes.length >= 24 && starts('\x89PNG'))
      return [view.getUint32(16), view.getUint32(20)];
    if (bytes.length >= 10 && starts('GIF8'))
      return [view.getUint16(6, true), view.getUint16(8, true)];
    if (bytes.length >= 26 && starts('BM'))
      return [Math.abs(view.getInt32(18, true)), Math.abs(view.getInt32(22, true))];
    return null;
  }

  function moduleMessage() {
    return state.module.UTF8ToString(state.module._xbmWebMessage());
  }

  // The module's 1-bit image, copied out of its memory.
  function moduleImage() {
    const M = state.module;
    const width = M._xbmWebWidth();
    const height = M._xbmWebHeight();
    const rowBytes = (width + 7) >> 3;
    const start = M._xbmWebBits();
    const bits = M.HEAPU8.slice(start, start + rowBytes * height);
    return { width, height, rowBytes, bits };
  }

  // --- Pictures in ---------------------------------------------------------

  // A canvas showing the module's 1-bit image (1 black, 0 white, opaque),
  // drawn from RGBA strips the module makes.
  function bitsToCanvas(canvas) {
    const M = state.module;
    const width = M._xbmWebWidth();
    const height = M._xbmWebHeight();
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext('2d');
    const strip = Math.max(1, Math.min(height, Math.floor((4 << 20) / (width * 4))));
    for (let y = 0; y < height; y += strip) {
      const rows = Math.min(strip, height - y);
      const at = M._xbmWebPixels(y, rows);
      if (!at)
        throw new Error(moduleMessage());
      const pixels = new Uint8ClampedArray(M.HEAPU8.buffer, at, width * 4 * rows);
      ctx.putImageData(new ImageData(pixels, width, rows), 0, y);
    }
    return canvas;
  }

  async function decodeInBrowser(file) {
    const options = { colorSpaceConversion: 'none', premultiplyAlpha: 'none' };
    try {
      return await createImageBitmap(file, options);
    } catch (firstError) {
      // SVG, which createImageBitmap does not take from a file: through an
      // image element.
      // Kept as the element, so that it is drawn at the size it is fitted
      // to rather than scaled from its own.
      const url = URL.createObjectURL(file);
      try {
        const img = new Image();
        img.src = url;
        await img.decode();
        if (!img.naturalWidth || !img.naturalHeight)
          return null;
        img.url = url;
        return img;
      } catch (secondError) {
        URL.revokeObjectURL(url);
        return null;
      }
    }
  }

  const KINDS = { 2: 'XBM, read by the filter', 3: 'netpbm, read by the xbm tool\u2019s reader' };

  async function openFile(file) {
    setState('busy');
    say('');
    const started = performance.now();
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const kind = readInModule(bytes);
      let picture;
      if (kind < 0) {
        refuse('The file ' + quoted(file.name) + ' could not be read: ' + moduleMessage() + '.');
        return;
      }
      if (kind !== READ_OTHER) {
        const canvas = bitsToCanvas(document.createElement('canvas'));
        picture = {
          image: canvas, width: canvas.width, height: canvas.height, fileName: file.name, kind: KINDS[kind],
          netpbm: kind === READ_NETPBM, xbm: kind === READ_XBM,
        };
      } else {
        const declared = declaredSize(bytes);
        if (declared && state.module._xbmWebCheckSize(declared[0], declared[1]) !== RESULT_OK) {
          refuse('The file ' + quoted(file.name) + ' is too large: ' + moduleMessage() + '.');
          return;
        }
        const bitmap = await decodeInBrowser(file);
        if (!bitmap) {
          refuse('The file ' + quoted(file.name) + ' is not a picture this page can read ' +
                 '(PNG, JPEG, GIF, WebP, BMP, SVG, XBM or netpbm).');
          return;
        }
        const vector = bitmap instanceof HTMLImageElement;
        const width = vector ? bitmap.naturalWidth : bitmap.width;
        const height = vector ? bitmap.naturalHeight : bitmap.height;
        if (state.module._xbmWebCheckSize(width, height) !== RESULT_OK) {
          forgetImage(bitmap);
          refuse('The file ' + quoted(file.name) + ' is too large: ' + moduleMessage() + '.');
          return;
        }
        picture = {
          image: bitmap, width, height, vector,
          fileName: file.name, kind: (file.type || 'picture') + ', decoded by the browser',
        };
      }
      if (state.picture)
        forgetImage(state.picture.image);
      state.picture = picture;
      state.zoomChosen = false;
      // Each picture is named after its file unless a name is typed.
      el.name.value = '';
      el.sourceInfo.textContent = file.name + ': ' + picture.width + ' x ' + picture.height +
        ' pixels (' + picture.kind + ')';
      convert();
      state.openMs = performance.now() - started;
    } catch (error) {
      refuse('The file ' + quoted(file.name) + ' could not be read: ' + error.message + '.');
    }
  }

  // A decoded picture's memory given back (a bitmap's pixels, an SVG's
  // object URL).
  function forgetImage(image) {
    if (image.close)
      image.close();
    if (image.url)
      URL.revokeObjectURL(image.url);
  }

  // A file refused: the last picture and result go, so that nothing shown
  // belongs to another file.
  function refuse(sentence) {
    if (state.picture)
      forgetImage(state.picture.image);
    state.picture = null;
    state.result = null;
    for (const canvas of [el.preview, el.panelPreview]) {
      canvas.width = canvas.height = 1;
      canvas.style.width = canvas.style.height = '';
    }
    el.xbm.value = '';
    el.xbmInfo.textContent = el.resultInfo.textContent = el.identifier.textContent = '';
    el.sourceInfo.textContent = 'No picture yet.';
    fail(sentence);
  }

  function fail(sentence) {
    say(sentence);
    // What is shown no longer follows the settings: nothing to take away.
    for (const button of [el.copy, el.downloadXbm, el.downloadPng])
      button.disabled = true;
    state.generation++;
    setState('error');
  }

  // --- Conversion ----------------------------------------------------------

  function targetSize() {
    const choice = el.size.value;
    if (choice === 'own')
      return [state.picture.width, state.picture.height];
    if (choice === 'custom')
      return [Math.floor(Number(el.width.value)), Math.floor(Number(el.height.value))];
    return choice.split('x').map(Number);
  }

  // The picture drawn on a canvas the page reads back: at its own size, for
  // the module to fit; an SVG at the size the fit scales it to, so that it
  // is drawn sharp there and the module only places it.
  const work = document.createElement('canvas');
  function drawPicture() {
    const p = state.picture;
    const M = state.module;
    let [width, height] = [p.width, p.height];
    if (p.vector && M._xbmWebPlanFit(width, height) === RESULT_OK)
      [width, height] = [M._xbmWebPlanWidth(), M._xbmWebPlanHeight()];
    work.width = width;
    work.height = height;
    const ctx = work.getContext('2d', { willReadFrequently: true });
    ctx.clearRect(0, 0, width, height);
    ctx.drawImage(p.image, 0, 0, width, height);
    return [ctx, width, height];
  }

  // The tone and the turn as the tool's options (only those that change
  // something; the tool checks the values).
  function lightOptions() {
    const words = [];
    for (const [control, option, none] of [[el.gamma, '--gamma', '1'],
                                           [el.brightness, '--brightness', '0'],
                                           [el.contrast, '--contrast', '0'],
                                           [el.rotate, '--rotate', '0']])
      if (control.value !== none && control.value !== '')
        words.push(option, control.value);
    if (el.flip.checked)
      words.push('--flip');
    if (el.flop.checked)
      words.push('--flop');
    return words;
  }

  // The size, shape and background as the tool's options: the module fits
  // the picture with the tool's code.
  function fitOptions() {
    const words = ['--background', el.background.value];
    const [width, height] = targetSize();
    if (el.size.value !== 'own' && width >= 1 && height >= 1) {
      const shape = { contain: '--fit', fill: '--fill', stretch: '--resize' }[el.fit.value];
      words.push(shape, width + 'x' + height);
    }
    return words;
  }

  // The settings as the xbm tool's convert options, one word a line.
  function toolOptions() {
    const words = [];
    if (el.method.value === 'none')
      words.push('--threshold', el.threshold.value);
    words.push('--dither', el.method.value);
    if (el.invert.checked)
      words.push('--invert');
    if (el.name.value !== '')
      words.push('--name', el.name.value);
    if (el.spacing.value === 'peer' && !isHeader())
      words.push('--compatible');
    words.push(...fitOptions(), ...lightOptions(), ...outputWords());
    return words.join('\n');
  }

  // --- The output's format -----------------------------------------------------

  // The format list's choice: XBM, or a C header in one of the tool's
  // layouts ("c-msb": --format c --layout msb).
  function isHeader() {
    return el.output.value.startsWith('c-');
  }

  function outputWords() {
    return isHeader() ? ['--format', 'c', '--layout', el.output.value.slice(2)] : [];
  }

  // What the text is called on the page, and the file it downloads as.
  function outputKind() {
    return isHeader() ? { text: 'C header', extension: '.h', type: 'text/x-c' }
                      : { text: 'XBM text', extension: '.xbm', type: 'text/x-xbitmap' };
  }

  // The buttons and the text area named for the chosen output; the spacing
  // is XBM's alone.
  function showOutputChoice() {
    const kind = outputKind();
    el.copy.textContent = 'Copy the ' + kind.text;
    el.downloadXbm.textContent = 'Download ' + kind.extension;
    el.xbm.setAttribute('aria-label', kind.text);
    el.spacing.disabled = isHeader();
  }

  // Hands the settings to the module; false (and the page says why) when
  // the tool would refuse them.
  function applySettings() {
    if (withString(toolOptions(), (o) => state.module._xbmWebSettings(o)) === RESULT_OK)
      return true;
    const why = moduleMessage();
    const name = /^--name '(.*)' is not a C identifier: (.*)$/s.exec(why);
    fail(name ? 'The name ' + quoted(name[1]) + ' is not a C identifier: ' + name[2] + '.'
              : 'The settings cannot be used: ' + why + '.');
    return false;
  }

  // The netpbm file read again by the tool's reader, at its own size: its
  // grey and colour samples made bits as the tool makes them.
  function convertNetpbm() {
    if (state.module._xbmWebConvertNetpbm() === RESULT_OK)
      return true;
    fail('The picture could not be converted: ' + moduleMessage() + '.');
    return false;
  }

  function convert() {
    if (!state.picture || !state.module)
      return;
    const M = state.module;
    const started = performance.now();
    setState('busy');
    say('');
    el.threshold.disabled = el.method.value !== 'none';
    if (!applySettings())
      return;
    const [targetWidth, targetHeight] = targetSize();
    const p = state.picture;
    state.phases = {};
    if (!(targetWidth >= 1 && targetHeight >= 1) ||
        M._xbmWebCheckSize(targetWidth, targetHeight) !== RESULT_OK) {
      fail('The size ' + targetWidth + ' x ' + targetHeight + ' cannot be made: ' +
           (targetWidth >= 1 && targetHeight >= 1 ? moduleMessage()
                                                  : 'both sides need at least one pixel') + '.');
      return;
    }
    if (p.netpbm) {
      if (convertNetpbm())
        finish(started, M._xbmWebWidth(), M._xbmWebHeight());
      return;
    }
    const [ctx, width, height] = drawPicture();
    state.phases = { drawn: performance.now() - started };
    if (M._xbmWebConvertBegin(width, height) !== RESULT_OK) {
      fail('The picture could not be converted: ' + moduleMessage() + '.');
      return;
    }
    // Strips of about 4 MB of pixels at a time.
    const strip = Math.max(1, Math.min(height, Math.floor((4 << 20) / (width * 4))));
    const buffer = M._malloc(width * 4 * strip);
    try {
      for (let y = 0; y < height; y += strip) {
        const rows = Math.min(strip, height - y);
        const data = ctx.getImageData(0, y, width, rows).data;
        M.HEAPU8.set(data, buffer);
        if (M._xbmWebConvertRows(buffer, rows) !== RESULT_OK) {
          fail('The picture could not be converted: ' + moduleMessage() + '.');
          return;
        }
      }
    } finally {
      M._free(buffer);
    }
    if (M._xbmWebConvertEnd() !== RESULT_OK) {
      fail('The picture could not be converted: ' + moduleMessage() + '.');
      return;
    }
    finish(started, M._xbmWebWidth(), M._xbmWebHeight());
  }

  // After a conversion: the text, the preview and the figures.
  function finish(started, width, height) {
    const phases = state.phases || (state.phases = {});
    phases.bits = performance.now() - started;
    state.result = moduleImage();
    if (!save())
      return;
    phases.saved = performance.now() - started;
    showPreview();
    phases.shown = performance.now() - started;
    state.convertMs = performance.now() - started;
    el.resultInfo.textContent = width + ' x ' + height + ' pixels, converted in ' +
      state.convertMs.toFixed(0) + ' ms';
    warnIfSingleColour();
    state.generation++;
    setState('done');
  }

  // Saves the 1-bit image as XBM under the name field's identifier, or the
  // one the picture's file name gives.
  function save() {
    const M = state.module;
    const size = withString(state.picture.fileName, (n) => M._xbmWebSave(n));
    if (size < 0) {
      fail('The ' + outputKind().text + ' could not be made: ' + moduleMessage() + '.');
      return false;
    }
    const start = M._xbmWebSaved();
    const text = new TextDecoder('latin1').decode(M.HEAPU8.subarray(start, start + size));
    state.result.text = text;
    state.result.identifier = M.UTF8ToString(M._xbmWebIdentifier());
    el.identifier.textContent = 'identifiers ' + state.result.identifier + '_width, _height, _bits';
    el.name.placeholder = state.result.identifier;
    el.xbm.value = text.length > SHOWN_CHARACTERS ? text.slice(0, SHOWN_CHARACTERS) : text;
    el.xbmInfo.textContent = text.length > SHOWN_CHARACTERS
      ? 'Showing the first ' + SHOWN_CHARACTERS.toLocaleString('en') + ' of ' +
        text.length.toLocaleString('en') + ' characters; copy and download take all of it.'
      : text.length.toLocaleString('en') + ' characters.';
    for (const button of [el.copy, el.downloadXbm, el.downloadPng])
      button.disabled = false;
    el.copyInfo.textContent = '';
    return true;
  }

  // A result of one colour alone says so, as the tool does, in the page's
  // words; an XBM file shown as it is keeps its bits, as the tool keeps
  // them, without a word.
  function warnIfSingleColour() {
    if (state.picture.xbm && el.size.value === 'own')
      return;
    const colour = state.module._xbmWebSingleColour();
    if (colour === 0)
      return;
    say(colour === 1
      ? 'Every pixel is white: no part of the picture is darker than the threshold; ' +
        'try the black background or another threshold.'
      : 'Every pixel is black: no part of the picture is lighter than the threshold; ' +
        'try the white background or another threshold.');
  }

  // --- Preview ---------------------------------------------------------------

  // The result as a panel that lights set bits shows it: lit dots on a dark
  // glass, beside the ink on paper of the main preview.
  const LIT = [170, 220, 255];
  const UNLIT = [5, 8, 11];
  function drawPanelPreview(zoom) {
    const r = state.result;
    const canvas = el.panelPreview;
    if (canvas.width !== r.width || canvas.height !== r.height || r.panelDrawn !== true) {
      canvas.width = r.width;
      canvas.height = r.height;
      const ctx = canvas.getContext('2d');
      const image = ctx.createImageData(r.width, r.height);
      const d = image.data;
      for (let y = 0; y < r.height; y++)
        for (let x = 0; x < r.width; x++) {
          const lit = (r.bits[y * r.rowBytes + (x >> 3)] >> (7 - (x & 7))) & 1;
          const c = lit ? LIT : UNLIT;
          const i = 4 * (y * r.width + x);
          d[i] = c[0];
          d[i + 1] = c[1];
          d[i + 2] = c[2];
          d[i + 3] = 255;
        }
      ctx.putImageData(image, 0, 0);
      r.panelDrawn = true;
    }
    canvas.style.width = r.width * zoom + 'px';
    canvas.style.height = r.height * zoom + 'px';
  }

  function chooseZoom() {
    const r = state.result;
    const box = el.preview.parentElement.parentElement;
    // Room for the ink preview and the panel's beside it.
    const room = Math.max(64, (box.clientWidth - 48) / 2);
    const tall = Math.max(64, window.innerHeight * 0.6);
    let zoom = 1;
    for (const z of ZOOMS)
      if (r.width * z <= room && r.height * z <= tall)
        zoom = z;
    el.zoom.value = String(zoom);
  }

  function showPreview() {
    const r = state.result;
    if (!r)
      return;
    if (!state.zoomChosen)
      chooseZoom();
    if (el.preview.width !== r.width || el.preview.height !== r.height || !r.drawn) {
      bitsToCanvas(el.preview);
      r.drawn = true;
    }
    const zoom = Number(el.zoom.value);
    el.preview.style.width = r.width * zoom + 'px';
    el.preview.style.height = r.height * zoom + 'px';
    const grid = el.grid.checked && zoom >= MIN_GRID_ZOOM;
    el.gridOverlay.style.backgroundImage = grid
      ? 'linear-gradient(to right, rgba(120,140,160,0.6) 1px, transparent 1px),' +
        'linear-gradient(to bottom, rgba(120,140,160,0.6) 1px, transparent 1px)'
      : 'none';
    el.gridOverlay.style.backgroundSize = zoom + 'px ' + zoom + 'px';
    drawPanelPreview(zoom);
  }

  // --- Out -------------------------------------------------------------------

  function download(blob, name) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }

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
    for (let i = 0; i < bytes.length; i++)
      c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  function pngChunk(type, data) {
    const chunk = new Uint8Array(12 + data.length);
    const view = new DataView(chunk.buffer);
    view.setUint32(0, data.length);
    for (let i = 0; i < 4; i++)
      chunk[4 + i] = type.charCodeAt(i);
    chunk.set(data, 8);
    view.setUint32(8 + data.length, crc32(chunk.subarray(4, 8 + data.length)));
    return chunk;
  }

  // A 1-bit greyscale PNG of the result (in PNG 0 is black: the bits
  // inverted), compressed by the browser's own zlib stream.
  async function pngOf(r) {
    const raw = new Uint8Array((r.rowBytes + 1) * r.height);
    for (let y = 0; y < r.height; y++) {
      const to = y * (r.rowBytes + 1) + 1; // filter byte 0: none
      for (let i = 0; i < r.rowBytes; i++)
        raw[to + i] = ~r.bits[y * r.rowBytes + i];
    }
    const stream = new Blob([raw]).stream().pipeThrough(new CompressionStream('deflate'));
    const compressed = new Uint8Array(await new Response(stream).arrayBuffer());
    const header = new Uint8Array(13);
    const view = new DataView(header.buffer);
    view.setUint32(0, r.width);
    view.setUint32(4, r.height);
    header.set([1, 0, 0, 0, 0], 8); // bit depth 1, greyscale
    const signature = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    return new Blob([signature, pngChunk('IHDR', header), pngChunk('IDAT', compressed),
                     pngChunk('IEND', new Uint8Array(0))], { type: 'image/png' });
  }

  async function copyText() {
    const text = state.result.text;
    try {
      await navigator.clipboard.writeText(text);
    } catch (error) {
      // Where the clipboard interface is not offered (some pages opened
      // from a file): the older way, through a selected text area.
      const area = document.createElement('textarea');
      area.value = text;
      document.body.appendChild(area);
      area.select();
      const done = document.execCommand('copy');
      area.remove();
      if (!done) {
        el.copyInfo.textContent = 'The browser did not allow copying; select the text instead.';
        return;
      }
    }
    el.copyInfo.textContent = 'Copied ' + text.length.toLocaleString('en') + ' characters.';
  }

  // --- Wiring ----------------------------------------------------------------

  let pending = false;
  function convertSoon() {
    if (pending)
      return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      try {
        convert();
      } catch (error) {
        // (The browser's own limits, such as a canvas it cannot make.)
        fail('The picture could not be converted: ' + error.message + '.');
      }
    });
  }

  function init(module) {
    state.module = module;
    for (const z of ZOOMS) {
      const option = document.createElement('option');
      option.value = String(z);
      option.textContent = z + ' x';
      el.zoom.appendChild(option);
    }
    el.file.addEventListener('change', () => {
      if (el.file.files.length)
        openFile(el.file.files[0]);
      // Emptied, so that picking the same file again (changed since, or
      // after another) opens it again.
      el.file.value = '';
    });
    el.threshold.addEventListener('input', () => {
      el.thresholdValue.textContent = el.threshold.value + ' %';
      convertSoon();
    });
    for (const control of [el.method, el.invert, el.fit, el.background, el.width, el.height,
                           el.gamma, el.brightness, el.contrast, el.rotate, el.flip, el.flop])
      control.addEventListener('change', convertSoon);
    el.size.addEventListener('change', () => {
      el.customSize.hidden = el.size.value !== 'custom';
      state.zoomChosen = false;
      convertSoon();
    });
    for (const control of [el.name, el.spacing, el.output])
      control.addEventListener(control === el.name ? 'input' : 'change', () => {
        showOutputChoice();
        // (A conversion on its way saves with the new name itself.)
        if (!pending && state.result && applySettings() && save()) {
          say('');
          state.generation++;
          setState('done');
        }
      });
    el.zoom.addEventListener('change', () => {
      state.zoomChosen = true;
      showPreview();
    });
    el.grid.addEventListener('change', showPreview);
    el.copy.addEventListener('click', copyText);
    el.downloadXbm.addEventListener('click', () => {
      const kind = outputKind();
      download(new Blob([state.result.text], { type: kind.type }),
               state.result.identifier + kind.extension);
    });
    el.downloadPng.addEventListener('click', async () => {
      download(await pngOf(state.result), state.result.identifier + '.png');
    });
    // A picture dropped anywhere on the page.
    let depth = 0;
    document.addEventListener('dragenter', (e) => {
      e.preventDefault();
      depth++;
      el.dropHint.hidden = false;
    });
    document.addEventListener('dragleave', () => {
      if (--depth <= 0) {
        depth = 0;
        el.dropHint.hidden = true;
      }
    });
    document.addEventListener('dragover', (e) => e.preventDefault());
    document.addEventListener('drop', (e) => {
      e.preventDefault();
      depth = 0;
      el.dropHint.hidden = true;
      if (e.dataTransfer.files.length)
        openFile(e.dataTransfer.files[0]);
    });
    showOutputChoice();
    setState('idle');
  }

  setState('loading');
  window.xbmPage.ready = createXbmModule().then(init, (error) => {
    say('The converter could not start: ' + error.message + '.');
    setState('error');
  });
})();
