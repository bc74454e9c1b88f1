// Throughput of the XML element reader on a large generated addon file.

#include <benchmark/benchmark.h>

#include <string>

#include "skv/addon_loader/xml_reader.h"

namespace {

// About 20 MB of frames shaped like addon UI files: nested frames with
// attributes, layers, anchors, references and scripts in CDATA.
std::string generated_document() {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ui xmlns=\"http://www.blizzard.com/wow/ui/\">\n";
    for (int i = 0; text.size() < 20'000'000; ++i) {
        std::string n = std::to_string(i);
        text += "  <Frame name=\"Frame" + n + "\" parent=\"UIParent\" inherits=\"BackdropTemplate\" hidden=\"true\">\n";
        text += "    <Size x=\"200\" y=\"32\"/>\n    <Anchors>\n      <Anchor point=\"TOPLEFT\" relativeTo=\"$parent\" "
                "x=\"4\" y=\"-4\"/>\n    </Anchors>\n";
        text += "    <Layers>\n      <Layer level=\"ARTWORK\">\n        <FontString name=\"$parentText\" "
                "inherits=\"GameFontNormal\" text=\"Caf&#233; &amp; more\"/>\n      </Layer>\n    </Layers>\n";
        text += "    <Scripts>\n      <OnLoad><![CDATA[ if self:GetWidth() < 10 then self:Hide() end ]]></OnLoad>\n"
                "    </Scripts>\n  </Frame>\n";
    }
    text += "</Ui>\n";
    return text;
}

void BM_ParseXmlDocument(benchmark::State& state) {
    static const std::string text = generated_document();
    for (auto _ : state) {
        auto root = skv::parse_xml_document(text, "Bench/Frames.xml");
        if (!root.has_value()) state.SkipWithError(root.error().c_str());
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseXmlDocument)->Unit(benchmark::kMillisecond);

}  // namespace
