// A translation unit for targets made only of archives.
