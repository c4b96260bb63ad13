#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace kelvo::bench {

// Puts the goal beside the figure in the printed table ("goal ≤ 1 ms").
inline void goal(benchmark::State &state, const std::string &text)
{
    state.SetLabel("goal " + text);
}

} // namespace kelvo::bench
