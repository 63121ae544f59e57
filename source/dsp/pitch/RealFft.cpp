#include "RealFft.h"

#include <fftw3.h>

#include <map>
#include <memory>
#include <mutex>

struct RealFft::Plans
{
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;

    ~Plans()
    {
        fftwf_destroy_plan (forward);
        fftwf_destroy_plan (inverse);
    }
};

namespace
{
// FFTW's planner is not thread-safe; executing a plan on new arrays is. Plans live as long as
// the module: a handful of sizes at most, never freed while an instance might run one, and
// FFTW's own tables go with them when the module unloads.
struct PlanCache
{
    std::mutex mutex;
    std::map<int, std::unique_ptr<RealFft::Plans>> plans;

    ~PlanCache()
    {
        plans.clear();
        fftwf_cleanup();
    }
};

PlanCache& planCache()
{
    static PlanCache cache;
    return cache;
}
} // namespace

RealFft::RealFft() = default;
RealFft::~RealFft() = default;

void RealFft::prepare (int newSize)
{
    if (newSize == size || newSize < 2)
        return;

    auto& cache = planCache();
    std::lock_guard lock (cache.mutex);
    auto& cached = cache.plans[newSize];

    if (cached == nullptr)
    {
        // Estimated, not measured: the plan, and so every result to the bit, is the same each run.
        auto* time = fftwf_alloc_real (static_cast<size_t> (newSize));
        auto* bins = fftwf_alloc_complex (static_cast<size_t> (newSize / 2 + 1));
        auto made = std::make_unique<Plans>();
        made->forward = fftwf_plan_dft_r2c_1d (newSize, time, bins, FFTW_ESTIMATE);
        made->inverse = fftwf_plan_dft_c2r_1d (newSize, bins, time, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
        fftwf_free (time);
        fftwf_free (bins);
        cached = std::move (made);
    }

    plans = cached.get();
    size = newSize;
}

void RealFft::forward (const float* time, std::complex<float>* spectrum) const noexcept
{
    // Planned to keep its input, so the cast only meets FFTW's signature.
    fftwf_execute_dft_r2c (plans->forward, const_cast<float*> (time), reinterpret_cast<fftwf_complex*> (spectrum));
}

void RealFft::inverse (std::complex<float>* spectrum, float* time) const noexcept
{
    fftwf_execute_dft_c2r (plans->inverse, reinterpret_cast<fftwf_complex*> (spectrum), time);
}

float* RealFft::allocateFloats (size_t count)
{
    return fftwf_alloc_real (count);
}

std::complex<float>* RealFft::allocateBins (size_t count)
{
    return reinterpret_cast<std::complex<float>*> (fftwf_alloc_complex (count));
}

void RealFft::freeAligned (void* data) noexcept
{
    fftwf_free (data);
}
