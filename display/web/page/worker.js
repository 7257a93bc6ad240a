// The worker's side of the page, put in front of the program's own script (vumo.js): it takes
// one file from the page, puts its bytes in the worker's memory, runs vumo on it once, and hands
// back what the program shows and says. Nothing leaves the browser.
//
// From the page, once: {name, bytes}, where bytes is null when the page could not get the
// file, so that the program answers as it does for a file that cannot be opened.
// To the page:
//   {type: 'title', name}    the name the program's title gives the file
//   {type: 'frame', width, height, pixels}
//                            a picture: width x height pixels of four bytes (red, green, blue,
//                            alpha) in rows from the top, a Uint8ClampedArray as ImageData takes
//   {type: 'line', text}     a line the program wrote on its standard output
//   {type: 'error', text}    a line on standard error: a failure of the machine itself
//   {type: 'end', status}    the program's exit status (null when the machine stopped)

Module['noInitialRun'] = true;
Module['print'] = text => postMessage({ type: 'line', text });
Module['printErr'] = text => postMessage({ type: 'error', text });
Module['onExit'] = status => postMessage({ type: 'end', status });
Module['onAbort'] = () => postMessage({ type: 'end', status: null });
Module['vumoTitle'] = name => postMessage({ type: 'title', name });
Module['vumoShow'] = (width, height, bytes) => {
  const pixels = new Uint8ClampedArray(bytes.buffer);
  postMessage({ type: 'frame', width, height, pixels }, [pixels.buffer]);
};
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
  self.onmessage = event => {
    if (file !== null)
      return;
    file = event.data;
    start();
  };
})();
