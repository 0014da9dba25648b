// The FLAC encoder's callbacks over a C stream.
#include "apps/quorvel-xm/flac_file.h"

#include <cerrno>

#if QUORVEL_FLAC

#include <FLAC/stream_encoder.h>

// Encodes interleaved samples as FLAC with libFLAC, which hands its output to writeBytes, seekTo
// and tellAt along with the FlacEncoder. flacStart makes that object, flacWrite feeds it, and
// either flacFinish or flacAbandon frees it, after which it must not be used. The first failed
// write is kept in the object, because errno may have changed by the time the library returns. The
// C stream stays open throughout and is the caller's to close. Without QUORVEL_FLAC the same
// functions exist, but flacStart gives no encoder.
struct FlacEncoder {
  FLAC__StreamEncoder* encoder;
  std::FILE* file;
  bool seekable;
  int error;  // errno of the first write that failed
};

namespace {

// The encoder's default balance of size and speed.
constexpr unsigned compressionLevel = 5;

FLAC__StreamEncoderWriteStatus writeBytes(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, uint32_t,
                                          uint32_t, void* data) {
  FlacEncoder* flac = static_cast<FlacEncoder*>(data);
  if (std::fwrite(buffer, 1, bytes, flac->file) == bytes) return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
  // A short write may leave errno at 0; EIO then stands in, so that error is nonzero after any
  // failed write.
  if (!flac->error) flac->error = errno ? errno : EIO;
  return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
}

FLAC__StreamEncoderSeekStatus seekTo(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* data) {
  FlacEncoder* flac = static_cast<FlacEncoder*>(data);
  // Told this, the encoder does not go back to the stream information at the end and leaves it as
  // first written.
  if (!flac->seekable) return FLAC__STREAM_ENCODER_SEEK_STATUS_UNSUPPORTED;
  return std::fseek(flac->file, long(offset), SEEK_SET) == 0 ? FLAC__STREAM_ENCODER_SEEK_STATUS_OK
                                                              : FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
}

FLAC__StreamEncoderTellStatus tellAt(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* data) {
  FlacEncoder* flac = static_cast<FlacEncoder*>(data);
  if (!flac->seekable) return FLAC__STREAM_ENCODER_TELL_STATUS_UNSUPPORTED;
  long at = std::ftell(flac->file);
  if (at < 0) return FLAC__STREAM_ENCODER_TELL_STATUS_ERROR;
  *offset = FLAC__uint64(at);
  return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

}  // namespace

bool flacBuiltIn() { return true; }

FlacEncoder* flacStart(std::FILE* file, bool seekable, int channels, int bits, uint32_t rate, uint64_t expectedFrames) {
  FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
  if (!encoder) return nullptr;
  // Made before the encoder is initialised, because that step already writes the stream's header
  // through the callbacks.
  FlacEncoder* flac = new FlacEncoder{encoder, file, seekable, 0};
  bool ok = FLAC__stream_encoder_set_channels(encoder, unsigned(channels)) &&
            FLAC__stream_encoder_set_bits_per_sample(encoder, unsigned(bits)) &&
            FLAC__stream_encoder_set_sample_rate(encoder, rate) &&
            FLAC__stream_encoder_set_compression_level(encoder, compressionLevel) &&
            // A pipe's stream information is written once, before the sound: the length expected.
            FLAC__stream_encoder_set_total_samples_estimate(encoder, seekable ? 0 : expectedFrames);
  errno = 0;
  if (ok) {
    ok = FLAC__stream_encoder_init_stream(encoder, writeBytes, seekTo, tellAt, nullptr, flac) ==
         FLAC__STREAM_ENCODER_INIT_STATUS_OK;
  }
  if (ok) return flac;
  // Read before flacAbandon frees the object. It stays 0 when no write failed, for instance when a
  // setting was refused, so the caller can tell that from a file error.
  int error = flac->error;
  flacAbandon(flac);
  errno = error;
  return nullptr;
}

bool flacWrite(FlacEncoder* flac, const int32_t* samples, uint32_t frames) {
  if (FLAC__stream_encoder_process_interleaved(flac->encoder, samples, frames)) return true;
  errno = flac->error ? flac->error : EIO;
  return false;
}

bool flacFinish(FlacEncoder* flac) {
  // Finishing writes out the samples the encoder still holds, so a full disk may show only here.
  bool ok = FLAC__stream_encoder_finish(flac->encoder) && !flac->error;
  int error = flac->error ? flac->error : EIO;
  FLAC__stream_encoder_delete(flac->encoder);
  delete flac;
  if (!ok) errno = error;
  return ok;
}

void flacAbandon(FlacEncoder* flac) {
  if (!flac) return;
  // The encoder goes first, since its callbacks point to the object deleted next.
  FLAC__stream_encoder_delete(flac->encoder);
  delete flac;
}

#else

bool flacBuiltIn() { return false; }

FlacEncoder* flacStart(std::FILE*, bool, int, int, uint32_t, uint64_t) {
  // With errno 0 the null result does not pass for a file error left from an earlier call.
  errno = 0;
  return nullptr;
}

bool flacWrite(FlacEncoder*, const int32_t*, uint32_t) { return false; }

bool flacFinish(FlacEncoder*) { return false; }

void flacAbandon(FlacEncoder*) {}

#endif
