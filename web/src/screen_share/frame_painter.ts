/** Where decoded pictures go: a canvas, or anything with its size and a drawing context. */
export interface PictureSurface {
  width: number;
  height: number;
  draw(picture: ImageBitmap): void;
}

export type DecodePicture = (jpeg: Uint8Array) => Promise<ImageBitmap>;

export const decodeJpeg: DecodePicture = (jpeg) =>
  createImageBitmap(new Blob([jpeg as Uint8Array<ArrayBuffer>], { type: 'image/jpeg' }));

/** Draws the pictures of a capture onto one surface. At most one picture is decoded at a time:
 * pictures that arrive meanwhile are dropped, so a slow page shows the newest picture rather
 * than falling further and further behind. A picture that does not decode is skipped. */
export class FramePainter {
  private busy = false;

  constructor(
    private readonly surface: PictureSurface,
    private readonly decode: DecodePicture = decodeJpeg,
  ) {}

  /** Answers whether the picture was taken (false: dropped while another was decoding). */
  paint(jpeg: Uint8Array): boolean {
    if (this.busy) return false;
    this.busy = true;
    void this.decodeAndDraw(jpeg).finally(() => {
      this.busy = false;
    });
    return true;
  }

  private async decodeAndDraw(jpeg: Uint8Array): Promise<void> {
    let picture: ImageBitmap;
    try {
      picture = await this.decode(jpeg);
    } catch {
      return;
    }
    try {
      if (picture.width !== this.surface.width || picture.height !== this.surface.height) {
        this.surface.width = picture.width;
        this.surface.height = picture.height;
      }
      this.surface.draw(picture);
    } finally {
      picture.close();
    }
  }
}
