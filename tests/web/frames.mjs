// The page tests' look at the canvas: how many of its pixels differ from a native reference
// frame (RGB bytes, 800 wide), over the rows above the ticker bar (which moves with real
// time, not frames), read through the page's quorvelReadFrame.
export const width = 800, height = 600;
export const comparedRows = 584;

export async function pixelsDiffering(page, want) {
  return page.evaluate((expected, rows) => {
    const want = Uint8Array.from(atob(expected), (c) => c.charCodeAt(0));
    const got = quorvelReadFrame(rows);
    let n = 0;
    for (let i = 0, j = 0; i < got.length; i += 4, j += 3)
      if (got[i] !== want[j] || got[i + 1] !== want[j + 1] || got[i + 2] !== want[j + 2]) n++;
    return n;
  }, want.subarray(0, width * comparedRows * 3).toString("base64"), comparedRows);
}
