// Vector drawing nodes.
namespace cc::extension {
} // namespace cc::extension
