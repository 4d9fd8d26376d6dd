/* widget-sandbox version=0.6.5 protocol=1 profile=1 sdk=1 */
