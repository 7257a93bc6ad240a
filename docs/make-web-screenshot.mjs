// The page captured once it has played a file to its end, the picture 960 x 720 on it:
//   node make-web-screenshot.mjs PAGE OUT.png [FILE.fli]      (the page's demo without FILE)
import path from 'node:path';

import { launch, openPage, waitForEnd } from '../tests/web/browser.mjs';
import { serve } from '../tests/web/server.mjs';

const [page, out, file] = process.argv.slice(2);
const folders = { '/': page };
if (file)
  folders['/file/'] = path.dirname(file);
const server = await serve(folders);
const browser = await launch();
try {
  const wanted = file ? 'file/' + encodeURIComponent(path.basename(file)) : 'demo.fli';
  const tab = await openPage(browser, server.url + '?file=' + wanted, { width: 960, height: 800 });
  await waitForEnd(tab, 600000);
  await tab.screenshot({ path: out });
} finally {
  await browser.close();
  await server.close();
}
