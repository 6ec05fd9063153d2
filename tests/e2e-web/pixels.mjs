// Reading what a page drew, shared by the page's and the shell's journeys. Both functions run in
// the page (handed over as functions, or as source text where a driver wants a script).

/** The box of each wanted glyph in the text of the element `selector` names. */
export function glyphBoxes({ selector, wanted }) {
  const element = document.querySelector(selector);
  const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  const found = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (const glyph of wanted) {
      const at = node.data.indexOf(glyph);
      if (at < 0) continue;
      const range = document.createRange();
      range.setStart(node, at);
      range.setEnd(node, at + glyph.length);
      const rect = range.getBoundingClientRect();
      found.push({ glyph, x: rect.x, y: rect.y, width: rect.width, height: rect.height });
    }
  }
  return found;
}

/** For each box of a screenshot (a base64 PNG of the window): the share of colourful pixels (a
 * channel spread above 80) and how many distinct colours it holds. */
export async function pixelStats({ data, boxes }) {
  const image = new Image();
  image.src = `data:image/png;base64,${data}`;
  await image.decode();
  const canvas = document.createElement('canvas');
  canvas.width = image.width;
  canvas.height = image.height;
  const context = canvas.getContext('2d');
  context.drawImage(image, 0, 0);
  const scale = image.width / window.innerWidth;
  return boxes.map((box) => {
    const { data: pixels } = context.getImageData(
      Math.round(box.x * scale),
      Math.round(box.y * scale),
      Math.max(1, Math.round(box.width * scale)),
      Math.max(1, Math.round(box.height * scale)),
    );
    let colourful = 0;
    const seen = new Set();
    for (let i = 0; i < pixels.length; i += 4) {
      const [r, g, b] = [pixels[i], pixels[i + 1], pixels[i + 2]];
      if (Math.max(r, g, b) - Math.min(r, g, b) > 80) colourful++;
      seen.add(`${r >> 3},${g >> 3},${b >> 3}`);
    }
    return { colourful: colourful / (pixels.length / 4), colours: seen.size };
  });
}
