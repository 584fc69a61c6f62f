// SPDX-License-Identifier: MIT
#include "sound/rate_converter.h"

#include <algorithm>
#include <array>
#include <vector>

#include <soxr.h>

namespace {

// Input is taken in small blocks, so that what soxr keeps stays small and of a
// bounded size.
constexpr std::uint32_t kInputBlock = 64;

class CSoxrConverter : public CRateConverter {
public:
    CSoxrConverter(soxr_t converter, std::uint32_t maxFrames)
        : soxr(converter), warmLeft(maxFrames), warmRight(maxFrames)
    {
        // Through its first periods soxr sizes its buffers; done here, on the
        // owner thread, the audio thread later finds them ready.
        const auto silence = [](void*, std::int16_t*, std::uint32_t) noexcept -> std::uint32_t { return 0; };
        for (int i = 0; i < 16; ++i)
            Convert(silence, nullptr, warmLeft.data(), warmRight.data(), maxFrames);
    }
    ~CSoxrConverter() override { soxr_delete(soxr); }

    void Convert(Source source, void* context, float* left, float* right,
                 std::uint32_t frames) noexcept override
    {
        std::uint32_t produced = 0;
        while (produced < frames) {
            if (inputAt == inputEnd) {
                const std::uint32_t got = source(context, input.data(), kInputBlock);
                std::fill(input.begin() + 2 * std::ptrdiff_t(got), input.end(), std::int16_t(0));
                inputAt = 0;
                inputEnd = kInputBlock;
            }
            float* out[2] = {left + produced, right + produced};
            std::size_t used = 0, made = 0;
            soxr_process(soxr, input.data() + 2 * inputAt, inputEnd - inputAt, &used, out, frames - produced,
                         &made);
            inputAt += std::uint32_t(used);
            produced += std::uint32_t(made);
            if (used == 0 && made == 0) break; // nothing moves: silence for the rest
        }
        for (std::uint32_t i = produced; i < frames; ++i)
            left[i] = right[i] = 0.0f;
    }

private:
    soxr_t soxr;
    std::array<std::int16_t, 2 * kInputBlock> input{};
    std::uint32_t inputAt = 0, inputEnd = 0;
    std::vector<float> warmLeft, warmRight;
};

} // namespace

std::unique_ptr<CRateConverter> MakeRateConverter(double inRate, double outRate, std::uint32_t maxFrames)
{
    const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_FLOAT32_S);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1); // one thread: the audio thread
    soxr_error_t error = nullptr;
    soxr_t soxr = soxr_create(inRate, outRate, 2, &error, &io, &quality, &runtime);
    if (error || !soxr) return nullptr;
    return std::make_unique<CSoxrConverter>(soxr, maxFrames);
}
