// The page on the demo, captured when the demo has ended: node make-web-screenshot.mjs PAGE OUT.png
import { launch, openPage, waitForEnd } from '../tests/web/browser.mjs';
import { serve } from '../tests/web/server.mjs';

const [page, out] = process.argv.slice(2);
const server = await serve({ '/': page });
const browser = await launch();
try {
  const tab = await openPage(browser, server.url + '?file=demo.fli', { width: 960, height: 800 });
  await waitForEnd(tab);
  await tab.screenshot({ path: out });
} finally {
  await browser.close();
  await server.close();
}
