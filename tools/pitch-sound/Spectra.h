#pragma once

#include <vector>

/**
    Averaged power spectra and the band sums the spectral measures take from them (Analysis.h).
*/
namespace pitch_sound
{
/** Hann frames keep a pure component within three bins either side down to -41 dB (the main
    lobe and the first side lobe), which the noise measures can bear. Images must be told from
    leakage 60 dB down and more: the 4-term Blackman-Harris window's side lobes lie 92 dB down,
    its main lobe four bins either side. */
enum class Window
{
    hann,
    blackmanHarris
};

/** Mean power spectrum of windowed frames, overlapping by three quarters. */
struct Spectrum
{
    std::vector<double> power; // bins 0 ... n / 2
    double binWidth = 0.0; // Hz
    int spreadBins = 3; // how far either side a pure component spreads (see Window)

    bool empty() const noexcept { return power.empty(); }
};

/** A stretch of frequencies in Hz, both ends included. */
struct Band
{
    double low = 0.0;
    double high = 0.0;
};

/** Over [first, end) of x, frames of 2^order samples; empty where not one frame fits. */
Spectrum averagePowerSpectrum (const std::vector<float>& x, long first, long end, int order, double sampleRate, Window window = Window::hann);

/** The largest order up to maximumOrder whose frames fit [first, end) at least twice (with their
    overlap): the finest frequencies that still average two frames. */
int orderFitting (long first, long end, int maximumOrder);

/** What counts as on a component at `frequency`: within `fraction` of it either side, or within
    the window's spread, whichever is wider, so that a pure partial does not spill out of its
    own band at low frequencies. */
Band bandAround (const Spectrum& spectrum, double frequency, double fraction);

/** Power summed over the bins whose centres lie within the band. */
double powerIn (const Spectrum& spectrum, const Band& band);

/** 10 log10 of the power off the bands against the power on them (a bin is on a band when its
    centre lies within it), over the bins of `span` rounded outwards, never bin 0; NaN where
    nothing lies on a band. */
double offAgainstOnDb (const Spectrum& spectrum, const std::vector<Band>& on, const Band& span);

/** The strongest peak of the spectrum in `span` off the bands: the power of its bin and of the
    window's spread either side (those off the bands), as powerIn gives for a component there;
    0 where every bin is on a band. */
double strongestPeakOff (const Spectrum& spectrum, const std::vector<Band>& on, const Band& span);
} // namespace pitch_sound
