// The worker's side of the page for FLC files, put in front of the FLC reader's own script
// (flcplayer.js, host/webdecoder.cpp): it takes one file from the page, decodes it frame by
// frame and draws each picture on the page's canvas (canvas.js) when it is due. It speaks to the
// page as the program's worker does (worker.js), with one addition:
//   {type: 'shape', width, height, across, down}
//                            the picture's size and the shape of its pixels (across pixels across
//                            are as long as down pixels down), before the first frame
// and its 'drawn' says the frame of the file, from 1; the status at the end is 0 when the last
// frame was shown, 1 after a fault, whose words come first as a line.
//
// Frame k is due at the moment frame 1 was decoded (and shown) plus its release time, (k - 1) x
// the header's speed in milliseconds: the schedule never moves, however late a frame comes. A frame whose
// successor is already due when it has been decoded is dropped, so that a stalled worker catches
// up rather than slowing the animation; the last frame is always shown, and so is the frame
// before a fault, which playback ends on. A speed of 0 shows every frame, as fast as they come.

Module['noInitialRun'] = true;
Module['onAbort'] = () => {
  vumoCanvas.flush();
  postMessage({ type: 'end', status: null });
};

(() => {
  let file = null;
  let ready = false;

  // A wake through a message rather than a timer's callback: a browser holds back timers started
  // from a timer's callback to 4 ms once they nest, and a message's task starts the nesting anew.
  const channel = new MessageChannel();
  let woken = null;
  channel.port1.onmessage = () => woken();
  function wakeAt(due, then) {
    woken = then;
    const left = due - performance.now();
    if (left <= 0)
      channel.port2.postMessage(null);
    else
      setTimeout(() => channel.port2.postMessage(null), Math.ceil(left));
  }

  function say(status) {
    if (status !== 0)
      postMessage({ type: 'line', text: UTF8ToString(Module['_vumo_flc_message']()) });
    vumoCanvas.flush();
    postMessage({ type: 'end', status: status === 0 ? 0 : 1 });
  }

  // A call into the reader may grow its memory, which detaches every view of the memory taken
  // before it: HEAPU8 is read only once the calls are done.
  function show(width, height) {
    const at = Module['_vumo_flc_rgba']();
    const number = Module['_vumo_flc_number']();
    vumoCanvas.draw(HEAPU8, at, width, height, number);
  }

  function play() {
    const width = Module['_vumo_flc_width']();
    const height = Module['_vumo_flc_height']();
    const frames = Module['_vumo_flc_frame_count']();
    const pause = Module['_vumo_flc_pause']();
    vumoCanvas.fit(width, height);
    postMessage({ type: 'shape', width, height,
                  across: Module['_vumo_flc_aspect_across'](), down: Module['_vumo_flc_aspect_down']() });
    let start = null;
    let unshown = false;  // the frame decoded last was dropped
    const step = () => {
      for (;;) {
        if (!Module['_vumo_flc_next']()) {
          // Playback ends on the last frame decoded, dropped or not.
          if (unshown)
            show(width, height);
          say(Module['_vumo_flc_status']());
          return;
        }
        const number = Module['_vumo_flc_number']();
        const now = performance.now();
        if (start === null)
          start = now;
        const due = start + Module['_vumo_flc_release']();
        if (pause > 0 && number < frames && now >= due + pause) {
          unshown = true;
          continue;
        }
        unshown = false;
        wakeAt(due, () => {
          show(width, height);
          step();
        });
        return;
      }
    };
    step();
  }

  function start() {
    if (file === null || !ready)
      return;
    postMessage({ type: 'title', name: file.name });
    const bytes = file.bytes ?? new Uint8Array(0);
    const at = Module['_malloc'](Math.max(1, bytes.length));
    // After the allocation, which may have grown the memory.
    HEAPU8.set(bytes, at);
    const status = Module['_vumo_flc_open'](at, bytes.length);
    Module['_free'](at);
    file.bytes = null;
    if (status !== 0)
      say(status);
    else
      play();
  }

  Module['onRuntimeInitialized'] = () => {
    ready = true;
    start();
  };
  self.addEventListener('message', event => {
    if (file !== null || event.data.type !== 'file')
      return;
    file = event.data;
    vumoCanvas.take(file.canvas);
    start();
  });
})();
