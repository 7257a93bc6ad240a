// The worker's canvas, put in front of both workers' glue (worker.js, flcworker.js): the page
// hands each playback's worker the control of a fresh canvas (transferControlToOffscreen), and
// the worker puts its pictures on it itself, so that a frame costs the page's thread nothing.
// The browser shows what the worker draws on the page's canvas.
//
// To the page:
//   {type: 'drawn', frames: [{number, at}, ...]}
//                            pictures put on the canvas, each at the time `at` on the clock of
//                            the page's origin (performance.timeOrigin + now()), and which it
//                            was (number, from 1; undefined where the page counts): the first
//                            picture at once, the others a second's worth at a time, and all
//                            of them before the worker says the end (flush)
//   {width, height, pixels}  on the port of a {type: 'picture'} message, the answer to it: what
//                            the canvas holds, four bytes a pixel as getImageData gives them
const vumoCanvas = (() => {
  let canvas = null;
  let context = null;
  let cached = null;  // the ImageData last drawn from the program's memory
  let unsaid = [];    // the pictures drawn that the page has not been told of
  let saying = null;  // the timer that tells it
  let first = true;

  // A word a frame would wake the page's thread for every frame; one a second costs it next to
  // nothing, and the page needs the times only afterwards.
  const kSayingEvery = 1000;  // ms

  function flush() {
    clearTimeout(saying);
    saying = null;
    if (unsaid.length > 0)
      postMessage({ type: 'drawn', frames: unsaid });
    unsaid = [];
  }

  function drawnAt(number, at) {
    unsaid.push({ number, at });
    if (first) {
      first = false;
      flush();
    } else if (saying === null) {
      saying = setTimeout(flush, kSayingEvery);
    }
  }

  function clear() {
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
  }

  self.addEventListener('message', event => {
    if (event.data.type !== 'picture')
      return;
    const width = canvas === null ? 0 : canvas.width;
    const height = canvas === null ? 0 : canvas.height;
    const pixels = canvas === null ? new Uint8ClampedArray(0) : context.getImageData(0, 0, width, height).data;
    event.ports[0].postMessage({ width, height, pixels }, [pixels.buffer]);
  });

  // A view of the program's memory as ImageData, made again only when the picture moves or the
  // memory has grown: putImageData copies the pixels, so nothing else needs copying.
  function imageAt(heap, at, width, height) {
    if (cached === null || cached.heap !== heap.buffer || cached.at !== at || cached.image.width !== width ||
        cached.image.height !== height) {
      const pixels = new Uint8ClampedArray(heap.buffer, at, width * height * 4);
      cached = { heap: heap.buffer, at, image: new ImageData(pixels, width, height) };
    }
    return cached.image;
  }

  return {
    // The canvas from the page, black until the first picture.
    take(offscreen) {
      canvas = offscreen;
      context = canvas.getContext('2d', { alpha: false });
      clear();
    },
    // A picture of another size than the canvas's: the canvas takes it, black.
    fit(width, height) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      clear();
    },
    // The picture of width x height pixels of four bytes at byte `at` of the program's memory,
    // whose bytes heap is.
    draw(heap, at, width, height, number) {
      if (canvas.width !== width || canvas.height !== height)
        this.fit(width, height);
      context.putImageData(imageAt(heap, at, width, height), 0, 0);
      drawnAt(number, performance.timeOrigin + performance.now());
    },
    // Tells the page of every picture drawn so far: before the end.
    flush,
  };
})();
