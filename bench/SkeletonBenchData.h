#pragma once
// The skeleton the skeleton benchmarks animate: an atlas of one 16 x 16
// part and a JSON skeleton of 30 bones in a binary tree, each showing the
// part (every eighth a quad skinned over four bones), with two looping
// animations, "run" and "walk", that turn and move every bone.

#include <string>

namespace bench {

constexpr int kSkeletonBones = 30;

inline const char kSkeletonAtlas[] = "\npage.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
                      "part\n  rotate: false\n  xy: 0, 0\n  size: 16, 16\n";

// `events` "step" events a second (at the middle of each of their slices).
inline std::string skeletonAnimationJson(const char* name, float amplitude, int events = 2)
{
    std::string s = "\"" + std::string(name) + "\": { \"bones\": {";
    for (int b = 1; b < kSkeletonBones; ++b) {
        const std::string a = std::to_string(amplitude * float(b % 7 + 1));
        s += std::string(b > 1 ? "," : "") + "\"b" + std::to_string(b) + "\": {" +
             "\"rotate\": [ {\"time\": 0, \"angle\": 0, \"curve\": [0.25, 0, 0.75, 1]}, {\"time\": 0.5, \"angle\": " +
             a + "}, {\"time\": 1, \"angle\": 0} ]," +
             "\"translate\": [ {\"time\": 0, \"x\": 0, \"y\": 0}, {\"time\": 0.5, \"x\": 2, \"y\": -1}, "
             "{\"time\": 1, \"x\": 0, \"y\": 0} ] }";
    }
    s += "}, \"events\": [";
    for (int e = 0; e < events; ++e)
        s += std::string(e ? ", " : " ") + "{\"time\": " + std::to_string((e + 0.5) / events) + ", \"name\": \"step\"}";
    s += " ] }";
    return s;
}

inline std::string skeletonJson(int events = 2)
{
    std::string s = "{ \"bones\": [ {\"name\": \"b0\"}";
    for (int b = 1; b < kSkeletonBones; ++b)
        s += ", {\"name\": \"b" + std::to_string(b) + "\", \"parent\": \"b" + std::to_string((b - 1) / 2) +
             "\", \"x\": 10, \"rotation\": " + std::to_string(b * 12) + ", \"length\": 10}";
    s += "], \"slots\": [";
    for (int b = 0; b < kSkeletonBones; ++b)
        s += std::string(b ? "," : "") + "{\"name\": \"s" + std::to_string(b) + "\", \"bone\": \"b" +
             std::to_string(b) + "\", \"attachment\": \"" + (b % 8 == 7 ? "m" : "r") + "\"}";
    s += "], \"skins\": { \"default\": {";
    for (int b = 0; b < kSkeletonBones; ++b) {
        s += std::string(b ? "," : "") + "\"s" + std::to_string(b) + "\": {";
        if (b % 8 == 7) {
            // A skinned quad weighted over its bone and the three before it.
            s += "\"m\": {\"type\": \"skinnedmesh\", \"path\": \"part\", \"uvs\": [0,1, 1,1, 1,0, 0,0], "
                 "\"triangles\": [0,1,2, 2,3,0], \"vertices\": [";
            for (int p = 0; p < 4; ++p) {
                s += std::string(p ? "," : "") + "4";
                for (int k = 0; k < 4; ++k)
                    s += "," + std::to_string(b - k) + "," + std::to_string(p * 3) + "," + std::to_string(k) +
                         ",0.25";
            }
            s += "]}";
        } else {
            s += "\"r\": {\"path\": \"part\", \"x\": 4, \"rotation\": 15, \"width\": 16, \"height\": 16}";
        }
        s += "}";
    }
    s += "} }, \"events\": { \"step\": {} }, \"animations\": {" + skeletonAnimationJson("run", 10, events) + "," +
         skeletonAnimationJson("walk", 6, events) + "} }";
    return s;
}

} // namespace bench
