/*
 * Turns the shared --reduction, --dither and --quality options into settings: the first two are
 * looked up in fixed name tables, and quality is parsed in 1 to
 * TQualityTolerance::LosslessQuality. Values are written through the references held in
 * CliReductionOptions, so the caller's own settings change in place. Any other option name returns
 * std::nullopt, leaving the caller free to try its own options or report an unknown one.
 */
#include "tools/cli/ReductionOptions.h"

#include "imaging/QualityTolerance.h"
#include "tools/cli/CliArguments.h"

#include <map>

std::optional<int> ApplyReductionOption(const std::string& command, const std::string& name, const std::string& value,
                                        const CliReductionOptions& options)
{
    static const std::map<std::string, TReductionKind> reductions = {
        {"octree", crOctree}, {"octree-system", crOctreeSystem20}, {"websafe", crWebSafe216}, {"gray", crGray256},
        {"best", rmBest}};
    static const std::map<std::string, TDitherKind> dithers = {
        {"nearest", dtNearest}, {"floyd-steinberg", dtFloydSteinberg}, {"stucki", dtStucki}};

    if (name == "--reduction") {
        const auto it = reductions.find(value);
        if (it == reductions.end()) {
            return CliUsageError(command, "unknown reduction '" + value + "'");
        }
        // The struct is const, but its members are references, so this assignment reaches the
        // caller's variable.
        options.Reduction = it->second;
        return 0;
    }
    if (name == "--dither") {
        const auto it = dithers.find(value);
        if (it == dithers.end()) {
            return CliUsageError(command, "unknown dither method '" + value + "'");
        }
        options.Dither = it->second;
        return 0;
    }
    if (name == "--quality") {
        const std::optional<int> quality = ParseCliNumber(value, 1, TQualityTolerance::LosslessQuality);
        if (!quality) {
            return CliUsageError(command, "--quality needs a number from 1 to 100, not '" + value + "'");
        }
        options.Quality = *quality;
        return 0;
    }
    return std::nullopt;
}
