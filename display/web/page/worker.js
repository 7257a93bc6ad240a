// The worker's side of the page, put in front of the program's own script (vumo.js): it takes
// one file from the page, puts its bytes in the worker's memory, runs vumo on it once, and hands
// back what the program shows and says. Nothing leaves the browser.
//
// From the page, once: {type: 'file', name, bytes, canvas}, where bytes is null when the page
// could not get the file, so that the program answers as it does for a file that cannot be
// opened, and canvas is the page's canvas to draw on (canvas.js, which also answers the page's
// asking for the picture).
// To the page, besides what canvas.js says:
//   {type: 'title', name}    the name the program's title gives the file
//   {type: 'line', text}     a line the program wrote on its standard output
//   {type: 'error', text}    a line on standard error: a failure of the machine itself
//   {type: 'end', status}    the program's exit status (null when the machine stopped)

Module['noInitialRun'] = true;
Module['print'] = text => postMessage({ type: 'line', text });
Module['printErr'] = text => postMessage({ type: 'error', text });
Module['onExit'] = status => {
  vumoCanvas.flush();
  postMessage({ type: 'end', status });
};
Module['onAbort'] = () => {
  vumoCanvas.flush();
  postMessage({ type: 'end', status: null });
};
Module['vumoTitle'] = name => postMessage({ type: 'title', name });
// A picture: width x height pixels of four bytes (red, green, blue, alpha) in rows from the top,
// at byte `at` of the program's memory. HEAPU8 is read here, as the picture is handed over, and
// never kept: a view taken before the memory grew is detached.
Module['vumoShow'] = (width, height, at) => vumoCanvas.draw(HEAPU8, at, width, height);
// The program's exit unwinds its stack with an exception, which reaches the promise of the sleep
// that the program last woke from: it is the end, not a failure.
self.addEventListener('unhandledrejection', event => {
  if (event.reason && event.reason.name === 'ExitStatus')
    event.preventDefault();
});

(() => {
  let file = null;
  let ready = false;

  // The file lives in a folder of its own under the name the page gives it; that name is one
  // path component, so it names nothing else.
  function safe_name(name) {
    const component = String(name).replace(/[/\0]/g, '_');
    return component === '' || component === '.' || component === '..' ? 'file' : component;
  }

  function start() {
    if (file === null || !ready)
      return;
    const FS = Module['FS'];
    const path = '/play/' + safe_name(file.name);
    FS.mkdir('/play');
    if (file.bytes !== null)
      FS.writeFile(path, file.bytes);
    Module['callMain']([path]);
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
