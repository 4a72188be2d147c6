#!/usr/bin/env python3
"""Writes a whisper.cpp model file (ggml format) with synthetic weights for tests and benchmarks.

No speech model can be downloaded where the transcriber is tested, so its tests make their own.
The file has the layout of a multilingual whisper model (51865 tokens, f16 weights) and whisper.cpp
runs its whole encoder and decoder on it. The encoder is random. The decoder is built as a lookup
table from the token just emitted to the next one, blind to the audio and to the prompt, so that
default decoding parameters (greedy or beam search, any language) transcribe any audio as

    <|0.00|> w w w <|1.50|><|1.50|> w w w <|3.00|> ... <|28.50|><|28.50|> w w w <|30.00|><|endoftext|>

contiguous 1.5 s segments of three one-token words each. whisper.cpp ends a window at the first
segment end that reaches the end of the audio (less 0.1 s), so the last segment may end up to
1.5 s after the audio; every 30 s window starts over at its own 0.00 with the same words. Language
detection answers "en".

    make_test_model.py [--shape small|tiny] [--seed N] OUT

small: 64 wide, one encoder and one decoder layer (8 MB), for functional tests.
tiny: the dimensions of whisper "tiny", 384 wide, 4 + 4 layers (78 MB), for benchmarks.
Needs python3 and numpy only; the same arguments write the same bytes.
"""
import argparse
import struct
import zlib

import numpy as np

SHAPES = {
    "small": dict(state=64, heads=2, layers=1),
    "tiny": dict(state=384, heads=6, layers=4),
}
N_VOCAB = 51865          # multilingual vocabulary with 99 languages
N_ORDINARY = 50257       # tokens stored in the file; whisper.cpp appends the special ones
N_MELS, N_FFT = 80, 400
AUDIO_CTX, TEXT_CTX = 1500, 448

# Special token ids as whisper.cpp numbers them for this vocabulary size.
EOT, SOT = 50257, 50258
LANG_EN = SOT + 1
TRANSLATE, TRANSCRIBE, NO_TIMESTAMPS, TIMESTAMP_0 = 50358, 50359, 50363, 50364

SEGMENTS, WORDS = 20, 3  # per 30 s window: 20 segments of 1.5 s, three words each
TIMESTAMP_STEP = 75      # 1.5 s in timestamp tokens of 20 ms

# The decoder's state space. Every token the decoder uses is the sum of a few orthonormal
# "features"; each feature occupies two dimensions as (+a, -a), so every vector has zero mean and
# a layer norm only rescales it. Features: a time slot per segment boundary (0 .. 20), the word's
# place in its segment (0 .. 2), and one each for "timestamp", end of text, "en", start of
# transcript, transcribe, translate and no-timestamps.
F_SLOT = 0
F_PLACE = F_SLOT + SEGMENTS + 1
F_TIMESTAMP, F_END, F_EN, F_START, F_TRANSCRIBE, F_TRANSLATE, F_NO_TIMESTAMPS = \
    range(F_PLACE + WORDS, F_PLACE + WORDS + 7)
N_FEATURES = F_NO_TIMESTAMPS + 1

EMBEDDING_NORM = 4.0     # per feature; large enough that the layer norms' epsilon is negligible
NATS_PER_FEATURE = 15.0  # least logit gain of one shared feature of weight 1
DETECTOR_GAIN, DETECTOR_CUT = 80.0, 0.75


def generator(seed, name):
    """One random stream per tensor, so that a tensor's values do not depend on the others."""
    return np.random.RandomState([seed, zlib.crc32(name.encode())])


def vocabulary():
    """Printable ASCII first (" " must exist), then distinct syllable words, most with a space."""
    tokens = [bytes([c]) for c in range(0x20, 0x7F)]
    syllables = [c + v for c in "bdgkmnprstvz" for v in "aeiou"]
    for index in range(len(tokens), N_ORDINARY):
        word, n = "", index
        while n:
            word, n = syllables[n % len(syllables)] + word, n // len(syllables)
        tokens.append((word if index % 3 == 0 else " " + word).encode())
    return tokens


def segment_words(seed):
    """The 60 word tokens of a window as a (SEGMENTS, WORDS) table of distinct spaced tokens."""
    spaced = [i for i, token in enumerate(vocabulary()) if i >= 0x5F and token.startswith(b" ")]
    chosen = generator(seed, "words").choice(spaced, SEGMENTS * WORDS, replace=False)
    return chosen.reshape(SEGMENTS, WORDS)


def timestamp(slot):
    return TIMESTAMP_0 + TIMESTAMP_STEP * slot


def features(width, *weights):
    """A vector holding the given (feature, weight) pairs."""
    v = np.zeros(width)
    for f, weight in weights:
        v[2 * f] += weight / np.sqrt(2.0)
        v[2 * f + 1] -= weight / np.sqrt(2.0)
    return v


def successors(words):
    """For each state token, the features of the token to emit next.

    The strongest candidate shares 4 units of weight with the target. Where whisper.cpp masks it
    (timestamps come in pairs; text must follow a pair), a 3-unit runner-up takes its place.
    """
    table = {
        SOT: [(F_EN, 4)],                                        # language detection
        TRANSCRIBE: [(F_SLOT, 2), (F_TIMESTAMP, 2)],             # -> <|0.00|>
        TRANSLATE: [(F_SLOT, 2), (F_TIMESTAMP, 2)],
        NO_TIMESTAMPS: [(F_SLOT, 2), (F_PLACE, 2)],              # -> first word
        timestamp(SEGMENTS): [(F_END, 4)],                       # <|30.00|> -> end of text
    }
    for k in range(SEGMENTS):
        # <|t|> opens segment k with its first word; as the second of a pair it repeats itself.
        table[timestamp(k)] = [(F_SLOT + k, 2), (F_PLACE, 2), (F_TIMESTAMP, 1)]
        table[words[k, 0]] = [(F_SLOT + k, 2), (F_PLACE + 1, 2)]
        table[words[k, 1]] = [(F_SLOT + k, 2), (F_PLACE + 2, 2)]
        if k + 1 < SEGMENTS:
            # closes the segment; without timestamps the next segment's first word follows
            table[words[k, 2]] = [(F_SLOT + k + 1, 2), (F_TIMESTAMP, 2), (F_PLACE, 1)]
        else:
            table[words[k, 2]] = [(F_SLOT + SEGMENTS, 2), (F_TIMESTAMP, 2), (F_END, 3)]
    return table


def decoder_weights(width, seed):
    """Token embeddings, the first decoder layer's MLP and the final layer norm's scale."""
    assert 2 * N_FEATURES <= width
    words = segment_words(seed)
    emb = np.zeros((N_VOCAB, width))
    for k in range(SEGMENTS + 1):
        emb[timestamp(k)] = EMBEDDING_NORM * features(width, (F_SLOT + k, 1), (F_TIMESTAMP, 1))
    for k in range(SEGMENTS):
        for j in range(WORDS):
            emb[words[k, j]] = EMBEDDING_NORM * features(width, (F_SLOT + k, 1), (F_PLACE + j, 1))
    for token, f in ((EOT, F_END), (LANG_EN, F_EN), (SOT, F_START), (TRANSCRIBE, F_TRANSCRIBE),
                     (TRANSLATE, F_TRANSLATE), (NO_TIMESTAMPS, F_NO_TIMESTAMPS)):
        emb[token] = EMBEDDING_NORM * features(width, (f, 1))

    # One hidden unit per state token. After the layer norm the input is sqrt(width) * e / |e|;
    # the unit's pre-activation is GAIN * (cosine - CUT): +20 for its own token (GELU passes it
    # unchanged), -20 or less for any other (cosine at most 0.5; GELU gives 0). A firing unit
    # replaces the input by the target vector.
    table = successors(words)
    hidden = 4 * width
    assert len(table) <= hidden
    w_in, b_in = np.zeros((hidden, width)), np.zeros(hidden)
    w_out = np.zeros((width, hidden))
    firing = DETECTOR_GAIN * (1.0 - DETECTOR_CUT)
    for unit, (token, target) in enumerate(sorted(table.items())):
        e = emb[token]
        w_in[unit] = DETECTOR_GAIN * e / (np.linalg.norm(e) * np.sqrt(width))
        b_in[unit] = -DETECTOR_GAIN * DETECTOR_CUT
        w_out[:, unit] = (EMBEDDING_NORM * features(width, *target) - e) / firing

    # The final layer norm makes the target sqrt(width) * t / |t|; with the tied embeddings a
    # token's logit is then proportional to the features it shares with the target. The largest
    # target (weights 2, 2, 3) still gives NATS_PER_FEATURE per shared unit.
    largest = np.sqrt(2.0 ** 2 + 2.0 ** 2 + 3.0 ** 2)
    ln_scale = NATS_PER_FEATURE * largest / (EMBEDDING_NORM * np.sqrt(width))
    return emb, (w_in, b_in, w_out), ln_scale


def mel_filters():
    """Slaney mel filter bank with area-normalised triangles, shape (N_MELS, 1 + N_FFT / 2)."""
    rate = 16000
    linear_step, knee_hz = 200.0 / 3.0, 1000.0
    knee_mel, log_step = knee_hz / linear_step, np.log(6.4) / 27.0

    def to_mel(hz):
        hz = np.asarray(hz, dtype=float)
        log_part = knee_mel + np.log(np.maximum(hz, knee_hz) / knee_hz) / log_step
        return np.where(hz >= knee_hz, log_part, hz / linear_step)

    def to_hz(mel):
        mel = np.asarray(mel, dtype=float)
        return np.where(mel >= knee_mel, knee_hz * np.exp(log_step * (mel - knee_mel)), mel * linear_step)

    edges = to_hz(np.linspace(to_mel(0.0), to_mel(rate / 2), N_MELS + 2))
    bins = np.linspace(0.0, rate / 2, N_FFT // 2 + 1)
    rising = (bins[None, :] - edges[:-2, None]) / (edges[1:-1] - edges[:-2])[:, None]
    falling = (edges[2:, None] - bins[None, :]) / (edges[2:] - edges[1:-1])[:, None]
    return np.maximum(0.0, np.minimum(rising, falling)) * (2.0 / (edges[2:] - edges[:-2]))[:, None]


def sinusoids(length, width):
    scales = np.exp(-np.log(10000.0) / (width // 2 - 1) * np.arange(width // 2))
    angles = np.arange(length)[:, None] * scales[None, :]
    return np.concatenate([np.sin(angles), np.cos(angles)], axis=1)


def model_tensors(shape, seed):
    """(name, array) pairs with PyTorch shapes, every tensor whisper.cpp's loader expects."""
    d, layers = shape["state"], shape["layers"]

    def random(name, dims, std, mean=0.0):
        return mean + std * generator(seed, name).standard_normal(dims)

    def norm(prefix, random_init):
        if random_init:
            yield prefix + ".weight", random(prefix + ".weight", d, 0.02, 1.0)
            yield prefix + ".bias", random(prefix + ".bias", d, 0.02)
        else:
            yield prefix + ".weight", np.ones(d)
            yield prefix + ".bias", np.zeros(d)

    yield "encoder.positional_embedding", sinusoids(AUDIO_CTX, d)
    yield "encoder.conv1.weight", random("encoder.conv1.weight", (d, N_MELS, 3), (3 * N_MELS) ** -0.5)
    yield "encoder.conv1.bias", random("encoder.conv1.bias", (d, 1), 0.02)
    yield "encoder.conv2.weight", random("encoder.conv2.weight", (d, d, 3), (3 * d) ** -0.5)
    yield "encoder.conv2.bias", random("encoder.conv2.bias", (d, 1), 0.02)
    for i in range(layers):
        block = f"encoder.blocks.{i}"
        for part in ("query", "key", "value", "out"):
            name = f"{block}.attn.{part}"
            yield name + ".weight", random(name + ".weight", (d, d), d ** -0.5)
            if part != "key":
                yield name + ".bias", random(name + ".bias", d, 0.02)
        yield from norm(block + ".attn_ln", True)
        yield block + ".mlp.0.weight", random(block + ".mlp.0.weight", (4 * d, d), d ** -0.5)
        yield block + ".mlp.0.bias", random(block + ".mlp.0.bias", 4 * d, 0.02)
        yield block + ".mlp.2.weight", random(block + ".mlp.2.weight", (d, 4 * d), (4 * d) ** -0.5)
        yield block + ".mlp.2.bias", random(block + ".mlp.2.bias", d, 0.02)
        yield from norm(block + ".mlp_ln", True)
    yield from norm("encoder.ln_post", True)

    emb, (w_in, b_in, w_out), ln_scale = decoder_weights(d, seed)
    yield "decoder.positional_embedding", np.zeros((TEXT_CTX, d))
    yield "decoder.token_embedding.weight", emb
    for i in range(layers):
        block = f"decoder.blocks.{i}"
        # Self-attention and the cross-attention's output are zero: the next token depends on the
        # current one only. The cross-attention still computes its queries, keys and values.
        for part in ("query", "key", "value", "out"):
            yield f"{block}.attn.{part}.weight", np.zeros((d, d))
            if part != "key":
                yield f"{block}.attn.{part}.bias", np.zeros(d)
        yield from norm(block + ".attn_ln", False)
        for part in ("query", "key", "value"):
            name = f"{block}.cross_attn.{part}"
            yield name + ".weight", random(name + ".weight", (d, d), d ** -0.5)
            if part != "key":
                yield name + ".bias", np.zeros(d)
        yield block + ".cross_attn.out.weight", np.zeros((d, d))
        yield block + ".cross_attn.out.bias", np.zeros(d)
        yield from norm(block + ".cross_attn_ln", False)
        first = i == 0
        yield block + ".mlp.0.weight", w_in if first else np.zeros((4 * d, d))
        yield block + ".mlp.0.bias", b_in if first else np.zeros(4 * d)
        yield block + ".mlp.2.weight", w_out if first else np.zeros((d, 4 * d))
        yield block + ".mlp.2.bias", np.zeros(d)
        yield from norm(block + ".mlp_ln", False)
    yield "decoder.ln.weight", np.full(d, ln_scale)
    yield "decoder.ln.bias", np.zeros(d)


def stored_as_f32(name, array):
    """Vectors, convolution biases and positional embeddings stay f32, as whisper.cpp expects."""
    return array.ndim == 1 or name.endswith((".conv1.bias", ".conv2.bias", "positional_embedding"))


def write_model(path, shape, seed):
    d = shape["state"]
    hparams = [N_VOCAB, AUDIO_CTX, d, shape["heads"], shape["layers"],
               TEXT_CTX, d, shape["heads"], shape["layers"], N_MELS, 1]   # ftype 1: f16
    with open(path, "wb") as out:
        out.write(struct.pack("<I", 0x67676D6C))
        out.write(struct.pack("<11i", *hparams))
        filters = mel_filters()
        out.write(struct.pack("<2i", *filters.shape))
        out.write(filters.astype("<f4").tobytes())
        tokens = vocabulary()
        out.write(struct.pack("<i", len(tokens)))
        for token in tokens:
            out.write(struct.pack("<i", len(token)) + token)
        # Each tensor: dimension count, name length, type (0 f32, 1 f16), the dimensions innermost
        # first, the name, then the data in row-major order; the loader reads until end of file.
        for name, array in model_tensors(shape, seed):
            f32 = stored_as_f32(name, array)
            raw_name = name.encode()
            out.write(struct.pack("<3i", array.ndim, len(raw_name), 0 if f32 else 1))
            out.write(struct.pack(f"<{array.ndim}i", *reversed(array.shape)))
            out.write(raw_name)
            out.write(np.ascontiguousarray(array, dtype="<f4" if f32 else "<f2").tobytes())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--shape", choices=sorted(SHAPES), default="small")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("out")
    args = parser.parse_args()
    write_model(args.out, SHAPES[args.shape], args.seed)


if __name__ == "__main__":
    main()
