// Ad-hoc: node tests/browser/shot.mjs URL OUT.png
import { chromium } from "../../hosts/web/page/node_modules/playwright-core/index.mjs";
const [url, out] = process.argv.slice(2);
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--disable-gpu"] });
const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
page.on("console", (m) => console.log("console:", m.text()));
page.on("pageerror", (e) => console.log("pageerror:", e.message));
await page.goto(url);
await page.waitForTimeout(2500);
await page.screenshot({ path: out });
console.log(JSON.stringify(await page.evaluate(() => window.entrena && window.entrena.model && window.entrena.model.scene)));
await browser.close();
