// Loaded from "JS/#2": proves relative script addresses of the res scheme.
var scriptLoaded = "yes";
