namespace sdk_placeholder {
} // namespace sdk_placeholder
