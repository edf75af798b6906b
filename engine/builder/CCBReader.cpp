namespace ccb {
} // namespace ccb
