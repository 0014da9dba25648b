/* The XM player as a library: open a module from memory or a file, render it into 16-bit
 * or float stereo frames at the rate asked for, and ask for its position, length, title
 * and playback mode. Everything runs on the caller's thread; one qxm_song may be used by
 * one thread at a time, and different songs by different threads at once.
 *
 * At 44100 Hz the frames are exactly the player's own; other rates (8000 to 192000) are
 * resampled from them. By default a song is played once through: rendering then stops at
 * the end of the song (where its order and row come back to a row already played, or
 * where it wraps to its restart position). */
#ifndef QUORVEL_XM_H
#define QUORVEL_XM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define QXM_API __attribute__((visibility("default")))
#else
#define QXM_API
#endif

/* The rules the song is played by. */
enum qxm_mode {
  QXM_MODE_TRACKER = 0, /* as the tracker the format comes from plays it */
  QXM_MODE_VIEWER = 1   /* the viewer's rules, bit for bit what the viewer plays */
};

enum qxm_status {
  QXM_OK = 0,
  QXM_CANNOT_OPEN,      /* the file cannot be opened or read; errno says why */
  QXM_IS_DIRECTORY,     /* the path names a directory */
  QXM_EMPTY,            /* no bytes at all */
  QXM_NOT_XM,           /* the bytes are not an XM module */
  QXM_TRUNCATED_HEADER, /* the bytes end inside the 336-byte module header */
  QXM_DAMAGED,          /* the loader refused the module (damaged, or too much memory) */
  QXM_NO_MEMORY,
  QXM_BAD_ARGUMENT,     /* a null pointer, a rate outside 8000..192000, an unknown mode,
                           a pass count outside 0..QXM_PASSES_MAX, a time that is NaN, a
                           setting outside its range */
  QXM_TOO_LARGE,        /* a file too large to be a module */
  QXM_PAST_END,         /* qxm_seek: the time is past the end; playing stands at the end */
  QXM_OUT_OF_RANGE      /* qxm_seek: the time is further than a seek goes; nothing moved */
};

#define QXM_RATE_MIN 8000
#define QXM_RATE_MAX 192000
#define QXM_RATE_NATIVE 44100
/* The largest module opened, in bytes (1 GiB): larger ones are QXM_TOO_LARGE. */
#define QXM_MODULE_BYTES_MAX 1073741824

typedef struct qxm_song qxm_song;

/* What the module's header and tables say. */
typedef struct qxm_info {
  int channels;      /* pattern channels played (at most 32) */
  int patterns;
  int instruments;
  int samples;       /* of all instruments together */
  int song_length;   /* order table entries in use */
  int restart;       /* the order position the song goes on at after its last */
  int tempo;         /* ticks a row at the start */
  int bpm;           /* at the start */
  int linear;        /* 1: linear frequency table, 0: Amiga */
  int version;       /* the format version in the header, 0x0104 for 1.04 */
  char tracker[21];  /* the tracker's name in the header, printable ASCII */
} qxm_info;

/* Opens a module from bytes (copied: the caller may free them at once) or from a file.
 * rate is the output rate in Hz. Null on failure, with *status (if not null) saying why;
 * on success *status is QXM_OK. */
QXM_API qxm_song* qxm_open_memory(const void* bytes, size_t size, int mode, int rate, int* status);
QXM_API qxm_song* qxm_open_file(const char* path, int mode, int rate, int* status);
/* Harmless on null. */
QXM_API void qxm_close(qxm_song* song);

/* Renders up to `frames` stereo frames (left first) into out; returns the number
 * rendered, fewer only when the song has ended (then 0 from there on). */
QXM_API size_t qxm_render_s16(qxm_song* song, int16_t* out, size_t frames);
QXM_API size_t qxm_render_float(qxm_song* song, float* out, size_t frames); /* -1.0 .. 1.0 */

/* How many times the song is played through: 1 (the default) once, up to QXM_PASSES_MAX,
 * or QXM_PASSES_FOREVER (0) for ever. Set it before rendering past the first end. Returns
 * QXM_OK, or QXM_BAD_ARGUMENT for a null song or a count outside 0..QXM_PASSES_MAX (the
 * passes set before then stay). The length of many passes is found by walking them, up to
 * about a million rows; passes beyond are taken to last as long as the last one walked. */
#define QXM_PASSES_FOREVER 0
#define QXM_PASSES_MAX 100000
QXM_API int qxm_set_passes(qxm_song* song, int passes);
/* Stereo separation in percent, QXM_STEREO_MIN..QXM_STEREO_MAX: 100 (the default) as the
 * song pans, 0 both channels their mean, 200 their difference doubled. Gain in decibels,
 * QXM_GAIN_MIN..QXM_GAIN_MAX, on both channels (0, the default, leaves them as they are;
 * 16-bit output is clipped, float output is not). Both act on the frames rendered from
 * then on. Return QXM_OK, or QXM_BAD_ARGUMENT for a null song or a value outside the range
 * or NaN (the setting then stays). At their defaults the output is the player's to the bit. */
#define QXM_STEREO_MIN 0
#define QXM_STEREO_MAX 200
#define QXM_GAIN_MIN (-96)
#define QXM_GAIN_MAX 24
QXM_API int qxm_set_stereo(qxm_song* song, double percent);
QXM_API int qxm_set_gain(qxm_song* song, double decibels);
/* How the samples are read between their values: QXM_INTERP_LINEAR (the default, the
 * player's own), QXM_INTERP_NONE (each value held), QXM_INTERP_CUBIC (Catmull-Rom) or
 * QXM_INTERP_SINC (8-tap Kaiser-windowed sinc, narrower for voices played faster than the
 * output rate). Acts on the frames the player makes from then on (up to a block, 1024
 * frames, are made ahead). Returns QXM_OK, or QXM_BAD_ARGUMENT for a null song or another
 * value. */
#define QXM_INTERP_LINEAR 0
#define QXM_INTERP_NONE 1
#define QXM_INTERP_CUBIC 2
#define QXM_INTERP_SINC 3
QXM_API int qxm_set_interpolation(qxm_song* song, int interpolation);
/* Tempo: a factor on the song's speed, QXM_TEMPO_MIN..QXM_TEMPO_MAX (1, the default, as
 * written; 2 twice as fast, 0.5 half as fast), its pitch unchanged: every tick lasts
 * 110250 / (BPM x factor) frames at 44100 Hz, rounded down as at the factor 1, so rows,
 * envelopes and effects all run at the new speed. Times count the frames rendered: the
 * length, the position and qxm_seek are the song's at the factor (twice as fast, half as
 * long). Set while the song plays, it goes on from the same time in the song (the position
 * scaled by the old factor over the new, gone to as qxm_seek goes; back to the start where
 * that seek is out of range), the lengths walked afresh. Returns QXM_OK, or QXM_BAD_ARGUMENT
 * for a null song or a factor outside the range or NaN (nothing changes then).
 * Pitch: a factor on every voice's frequency, QXM_PITCH_MIN..QXM_PITCH_MAX (1, the default,
 * as written; 2 an octave up, 2^(n/12) n semitones), the tempo unchanged. Every row sets the
 * channels' pitch afresh, so a factor set while the song plays is heard from the next row
 * on (and after the frames already made, up to a block). Returns as qxm_set_tempo. At 1
 * both leave the output the player's to the bit. */
#define QXM_TEMPO_MIN 0.25
#define QXM_TEMPO_MAX 4.0
#define QXM_PITCH_MIN 0.25
#define QXM_PITCH_MAX 4.0
QXM_API int qxm_set_tempo(qxm_song* song, double factor);
QXM_API int qxm_set_pitch(qxm_song* song, double factor);
/* Output volume 0..64 (64, the default, is unity), as the player's own volume control. */
QXM_API void qxm_set_volume(qxm_song* song, int volume);
/* Goes to the given time, in seconds from the start (below 0: the start). The song is
 * played on from where it stands, or again from its start, up to there without handing
 * the frames out, so that what follows is exactly what a render from the start holds; that
 * takes time in proportion (about half a second for an hour of a 12-channel song). Seeks
 * stay short however far they go:
 *  - past the first hour, on a song that loops (its first two passes end), a seek may go
 *    instead to the same place in the loop (as long as the second pass) whole loops
 *    earlier: the latest such place within the first hour or the first two passes, where
 *    that plays less. What follows is then what a render from the start holds only where
 *    the loop repeats exactly; where voices sound on across its end (or a sample's loop
 *    drifts against it) a few samples differ, a little. The position reads as the time
 *    asked, and rendering stops at the end of the passes set.
 *  - no seek plays more than QXM_SEEK_REACH seconds of the song.
 * Returns QXM_OK; QXM_PAST_END for a time past the end of the passes set (playing then
 * stands at the end); QXM_OUT_OF_RANGE for a time of QXM_SEEK_MAX or more (infinity too),
 * or one that would play more than QXM_SEEK_REACH (on a song played for ever that does not
 * loop, or whose passes last half a day); QXM_BAD_ARGUMENT for a null song or a NaN. With
 * those two, playing stays where it was. */
#define QXM_SEEK_REACH 86400 /* seconds, a day */
#define QXM_SEEK_MAX 1e11 /* seconds, about 3000 years */
QXM_API int qxm_seek(qxm_song* song, double seconds);

/* Frames rendered so far, at the output rate, and the same in seconds. */
QXM_API uint64_t qxm_position_frames(const qxm_song* song);
QXM_API double qxm_position(const qxm_song* song);
/* The order position, its pattern and the row now playing. */
QXM_API void qxm_position_row(const qxm_song* song, int* order, int* pattern, int* row);
/* Length in seconds of the passes set (qxm_set_passes), or of one pass when it is 0 for
 * ever; -1 when the song is not found to end within a million rows. */
QXM_API double qxm_length(const qxm_song* song);
/* The same at the output rate, in frames; 0 when unknown. */
QXM_API uint64_t qxm_length_frames(const qxm_song* song);

QXM_API const char* qxm_title(const qxm_song* song); /* printable ASCII, at most 20 characters */
QXM_API int qxm_mode(const qxm_song* song);
QXM_API int qxm_rate(const qxm_song* song);
QXM_API void qxm_info_of(const qxm_song* song, qxm_info* info);
/* Bytes that the module's own tables say it holds but the source lacks; they play as
 * silence. 0 for a whole module. */
QXM_API uint64_t qxm_missing_bytes(const qxm_song* song);
/* Level of each pattern channel, up to capacity of them: the peak of what the channel
 * added to the last block the player made (1024 frames at 44100 Hz), 0..255 on a linear
 * scale where 255 is full scale, before the volume, stereo and gain; a muted channel reads 0.
 * The levels are measured from the first call on (it reads zeros), which costs some of the
 * time the mixing takes; the frames rendered stay the same bits. Returns the number of
 * channels (0 for a null song). */
QXM_API int qxm_channel_levels(const qxm_song* song, uint8_t* levels, int capacity);
/* Mutes (muted 1) or unmutes (0) pattern channel `channel`, 0 for the first: it goes on
 * playing unheard, so that it comes back where the song stands. Acts on the frames the
 * player makes from then on (up to a block, 1024 frames, are made ahead); with nothing
 * muted the output is the player's to the bit. Returns QXM_OK, or QXM_BAD_ARGUMENT for a
 * null song or a channel outside 0..channels-1. */
QXM_API int qxm_set_channel_mute(qxm_song* song, int channel, int muted);
/* 1 when the channel is muted; 0 otherwise (a null song, a channel out of range). */
QXM_API int qxm_channel_muted(const qxm_song* song, int channel);
/* The speed (ticks a row) and BPM the song plays at now (the BPM heard: with the tempo
 * factor of qxm_set_tempo on it). */
QXM_API void qxm_speed_bpm(const qxm_song* song, int* speed, int* bpm);
/* Goes to the first row of order position `order` (0 for the first) as the first pass of
 * the song comes to it, as qxm_seek goes to that time. Returns what qxm_seek returns, or
 * QXM_OUT_OF_RANGE (nothing moved) for an order the first pass does not play, and
 * QXM_BAD_ARGUMENT for a null song or an order outside 0..song_length-1. */
QXM_API int qxm_seek_order(qxm_song* song, int order);

/* A line of text for a status, e.g. "the bytes are not an XM module". */
QXM_API const char* qxm_status_text(int status);
/* The library's version, e.g. "1.0". */
QXM_API const char* qxm_version(void);
/* 1 when the mode is built into this library. */
QXM_API int qxm_mode_available(int mode);

#ifdef __cplusplus
}
#endif

#endif
