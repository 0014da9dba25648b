/* Plays a module once through into raw 16-bit stereo at 48000 Hz on standard output:
 *   qxm-example song.xm | aplay -f S16_LE -c 2 -r 48000 */
#include <quorvel_xm.h>
#include <stdio.h>

int main(int argc, char** argv) {
  if (argc != 2) return fprintf(stderr, "usage: qxm-example FILE.xm\n"), 2;
  int status = 0;
  qxm_song* song = qxm_open_file(argv[1], QXM_MODE_TRACKER, 48000, &status);
  if (!song) return fprintf(stderr, "%s %s\n", argv[1], qxm_status_text(status)), 1;
  fprintf(stderr, "%s: %.1f s\n", qxm_title(song), qxm_length(song));
  int16_t frames[2 * 1024];
  size_t n;
  while ((n = qxm_render_s16(song, frames, 1024)) > 0) fwrite(frames, 4, n, stdout);
  qxm_close(song);
  return 0;
}
