#pragma once

#include "BrevantCore/Service/ControllerBuilder.h"

#include "support/FakeListenerProbe.h"
#include "support/FakePortChecker.h"
#include "support/FakeProcessTerminator.h"
#include "support/FakeSocatProcessLauncher.h"
#include "support/FakeTargetResolver.h"

#include <chrono>
#include <filesystem>
#include <memory>

namespace BrevantTest {

// A controller on a real config file and log in `folder`, with the lookups answered by
// `resolver`, socat launched by `launcher` and everything else the forwarder layer touches
// faked; no exit watch and no target probe. Callers replace more parts before building.
inline BrevantCore::ControllerBuilder
fakedControllerBuilder(const std::filesystem::path& folder, std::shared_ptr<FakeTargetResolver> resolver,
                       std::shared_ptr<FakeSocatProcessLauncher> launcher)
{
    BrevantCore::ControllerBuilder builder(
        {folder / "config.json", folder / "service.log", folder / "socat", {}});
    builder.withTargetResolver(std::move(resolver))
        .withPortChecker(std::make_shared<FakePortChecker>())
        .withProcessLauncher(std::move(launcher))
        .withListenerProbe(std::make_shared<FakeListenerProbe>())
        .withProcessTerminator(std::make_shared<FakeProcessTerminator>())
        .withSleeper([](std::chrono::milliseconds) {})
        .withExitWatcher(nullptr)
        .withTargetProbe(nullptr);
    return builder;
}

} // namespace BrevantTest
