#pragma once
// Named assets (meshes, textures, sprites, clips, fonts), made by code at start-up
// and named by content. One table per asset type.

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace kestrel {

class Assets {
public:
    template <class T>
    static void put(const std::string& name, std::shared_ptr<T> asset) {
        names()[asset.get()] = name;
        table(typeid(T))[name] = std::static_pointer_cast<void>(std::move(asset));
    }
    template <class T>
    static std::shared_ptr<T> find(std::string_view name) {
        auto& t = table(typeid(T));
        auto it = t.find(std::string(name));
        if (it == t.end()) return nullptr;
        return std::static_pointer_cast<T>(it->second);
    }
    template <class T>
    static std::vector<std::string> namesOf() {
        std::vector<std::string> out;
        for (auto& [k, v] : table(typeid(T))) out.push_back(k);
        return out;
    }
    // The name an asset was put under, or "" for an unnamed one.
    static std::string nameOf(const void* asset) {
        auto it = names().find(asset);
        return it == names().end() ? std::string() : it->second;
    }
    // A readable kind for messages: T::kAssetKind when the type has one.
    template <class T>
    static const char* kindName() {
        if constexpr (requires { T::kAssetKind; })
            return T::kAssetKind;
        else
            return "asset";
    }
    static void clear() {
        tables().clear();
        names().clear();
    }

private:
    using Table = std::unordered_map<std::string, std::shared_ptr<void>>;
    static std::unordered_map<std::type_index, Table>& tables() {
        static std::unordered_map<std::type_index, Table> t;
        return t;
    }
    static Table& table(std::type_index t) { return tables()[t]; }
    static std::unordered_map<const void*, std::string>& names() {
        static std::unordered_map<const void*, std::string> n;
        return n;
    }
};

}  // namespace kestrel
